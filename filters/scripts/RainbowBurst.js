// Rainbow Burst: eight-point bursts split into rainbow colours, with a ring flare, like a
// diffraction filter.

HV.filtername = "Filter - Rainbow Burst";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/rainbow-burst";
HV.email = "support@example.com";
HV.about = "Bursts of rainbow-coloured rays with a faint ring around each light, like a diffraction "
         + "filter at a concert or a city at night.";
HV.genres = ["Stars", "Colour"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

// Ray length in image diagonals at a full Size slider.
var LENGTH_AT_FULL = 0.25;
// Ring strength the engine takes at a full Ring Flare; beyond it the rings outshine the bursts.
var RING_AT_FULL = 2.0;
var MOST_RAYS = 16;

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Burst", "The rays of each burst");
    slider("Burst", "Threshold", 0.85, 1.0, 1.0, "%4.2f",
           "How bright a light must be to burst, as a share of full brightness. Lower it for more "
           + "bursts.");
    slider("Burst", "Brightness", 0.1, 2.0, 0.9, "%4.2f",
           "How bright the bursts are.");
    slider("Burst", "Size", 0.1, 1.0, 0.4, "%4.2f",
           "How far the rays reach. At 1.00 a ray runs a quarter of the way across the picture "
           + "diagonally.");
    slider("Burst", "Rays", 4, MOST_RAYS, 8, "%3.0f",
           "How many rays each burst has.");
    slider("Burst", "Rotation", 0, 90, 22, "%3.0f",
           "Turns the bursts, in degrees.");

    HV.addUIGroup("Rainbow", "The rainbow colours and the ring");
    slider("Rainbow", "Rainbow Strength", 0.0, 1.0, 0.9, "%4.2f",
           "How strongly the rays are split into rainbow colours; 0 leaves them the colour of the light.");
    slider("Rainbow", "Rainbow Bands", 0.0, 1.0, 0.3, "%4.2f",
           "How often the colours repeat along each ray: 0 gives one broad rainbow, 1 eight fine bands. "
           + "Fine bands blur together on large lights.");
    slider("Rainbow", "Ring Flare", 0.0, 1.0, 0.25, "%4.2f",
           "A thin ring around each burst with a faint rainbow edge; 0 leaves it out.");

    HV.addUIGroup("Show/Hide Stars", "Paint where bursts should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush over bursts you do not want, and with the Show brush to "
                    + "bring back bursts you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 0);
    HV.setValue("outputType", 0);
    HV.setValue("sharpeness", 0.7);
    HV.setValue("threshold", HV.value("Burst", "Threshold"));
    HV.setValue("intensity", HV.value("Burst", "Brightness"));
    HV.setValue("length", LENGTH_AT_FULL * HV.value("Burst", "Size"));
    var rays = Math.round(HV.value("Burst", "Rays"));
    HV.setValue("nop", Math.min(Math.max(rays, 4), MOST_RAYS));
    HV.setValue("angle", HV.value("Burst", "Rotation"));
    HV.setValue("rainbowIntensity", HV.value("Rainbow", "Rainbow Strength"));
    HV.setValue("rainbowfreq", HV.value("Rainbow", "Rainbow Bands"));
    HV.setValue("ringflareIntensity", RING_AT_FULL * HV.value("Rainbow", "Ring Flare"));
    HV.applyFinalEffect();
}
