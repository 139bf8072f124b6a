// Sparkle: many small, sharp glints, also on the dimmer highlights, like light on jewels or water.

HV.filtername = "Filter - Sparkle";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/sparkle";
HV.email = "support@example.com";
HV.about = "Lots of tiny, sharp glints on highlights big and small, like sunlight on water, "
         + "jewellery or glitter.";
HV.genres = ["Stars", "Glamour"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

var POINTS = ["4 Points", "6 Points", "8 Points"];
// Glint length in image diagonals at a full Size slider: sparkle stays small.
var LENGTH_AT_FULL = 0.08;

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Sparkle", "How many glints, and how they look");
    slider("Sparkle", "Sensitivity", 0.0, 0.15, 0.03, "%4.2f",
           "How many highlights sparkle. At 0 only spots blown out to white glint; raise it to make "
           + "dimmer highlights sparkle too.");
    slider("Sparkle", "Brightness", 0.1, 2.0, 1.0, "%4.2f",
           "How bright the glints are.");
    slider("Sparkle", "Size", 0.1, 1.0, 0.45, "%4.2f",
           "Length of the glints. Sparkle looks best small.");
    HV.addParameter("Sparkle", "Rays", "list",
                    "How many rays each glint has: 4 for a classic twinkle, 6 or 8 for a richer sparkle. "
                    + "Every other ray is shorter.");
    HV.setParameter("Sparkle", "Rays", POINTS, "4 Points", "radio button");
    slider("Sparkle", "Angle", 0, 90, 0, "%3.0f",
           "Turns the glints, in degrees. At 0 the long rays point left, right, up and down.");
    slider("Sparkle", "Twinkle", 0.0, 1.0, 0.4, "%4.2f",
           "Adds short in-between rays that make each glint twinkle; 0 leaves them out.");

    HV.addUIGroup("Show/Hide Stars", "Paint where glints should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush over glints you do not want, and with the Show brush to "
                    + "bring back glints you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 1);
    HV.setValue("outputType", 0);
    HV.setValue("sharpeness", 0.9);
    HV.setValue("nop", 4 + 2 * Math.max(0, POINTS.indexOf(HV.choice("Sparkle", "Rays"))));
    HV.setValue("threshold", 1.0 - HV.value("Sparkle", "Sensitivity"));
    HV.setValue("intensity", HV.value("Sparkle", "Brightness"));
    HV.setValue("length", LENGTH_AT_FULL * HV.value("Sparkle", "Size"));
    HV.setValue("angle", HV.value("Sparkle", "Angle"));
    HV.setValue("secondIntensity", HV.value("Sparkle", "Twinkle"));
    HV.applyFinalEffect();
}
