// Snowflake: short six-point stars with fine rays in between and a cool, icy tint.

HV.filtername = "Filter - Snowflake";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/snowflake";
HV.email = "support@example.com";
HV.about = "Six-pointed, icy stars with delicate rays in between, for a frosty winter look.";
HV.genres = ["Stars", "Seasonal"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

// Ray length in image diagonals at a full Size slider.
var LENGTH_AT_FULL = 0.15;
// Glow strength the engine takes at a full Sheen; more turns the flakes into white blobs.
var SHEEN_AT_FULL = 2.0;

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Snowflakes", "Size, brightness and shape of the snowflakes");
    slider("Snowflakes", "Threshold", 0.85, 1.0, 1.0, "%4.2f",
           "How bright a spot must be to become a snowflake, as a share of full brightness. Lower it "
           + "for more snowflakes.");
    slider("Snowflakes", "Brightness", 0.1, 2.0, 0.9, "%4.2f",
           "How bright the snowflakes shine.");
    slider("Snowflakes", "Size", 0.1, 1.0, 0.5, "%4.2f",
           "How long the six main rays are. Small flakes look most delicate.");
    slider("Snowflakes", "Rotation", 0, 60, 30, "%3.0f",
           "Turns the snowflakes, in degrees. At 30 one ray points straight up.");
    slider("Snowflakes", "Fine Rays", 0.0, 1.0, 0.6, "%4.2f",
           "Brightness of the six short rays between the main ones that make each flake look "
           + "delicate; 0 leaves them out.");

    HV.addUIGroup("Frost", "The icy colour and sheen");
    slider("Frost", "Coolness", 0.0, 1.0, 0.6, "%4.2f",
           "How blue the snowflakes are: 0 is pure white, 1 a deep icy blue.");
    slider("Frost", "Sheen", 0.0, 1.0, 0.4, "%4.2f",
           "A soft frosty glow around the middle of each snowflake.");

    HV.addUIGroup("Show/Hide Stars", "Paint where snowflakes should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush over snowflakes you do not want, and with the Show brush to "
                    + "bring back snowflakes you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 0);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 6);
    // Bright near the centre and quickly fading, as ice crystals catch the light.
    HV.setValue("sharpeness", 0.7);
    // White light tinted only by Coolness, whatever the lamp's own colour.
    HV.setValue("saturation", -1.0);
    HV.setValue("threshold", HV.value("Snowflakes", "Threshold"));
    HV.setValue("intensity", HV.value("Snowflakes", "Brightness"));
    HV.setValue("length", LENGTH_AT_FULL * HV.value("Snowflakes", "Size"));
    HV.setValue("angle", HV.value("Snowflakes", "Rotation"));
    HV.setValue("secondIntensity", HV.value("Snowflakes", "Fine Rays"));
    HV.setValue("hue", -HV.value("Frost", "Coolness"));
    HV.setValue("softflareIntensity", SHEEN_AT_FULL * HV.value("Frost", "Sheen"));
    HV.applyFinalEffect();
}
