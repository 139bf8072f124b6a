// Snowflake: six-point stars with fine secondary rays and a cool, icy tint.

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

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Snowflakes", "Size, brightness and shape of the snowflakes");
    slider("Snowflakes", "Threshold", 0.5, 1.0, 0.9, "%4.2f",
           "How bright a spot must be to become a snowflake. Lower it for more snowflakes.");
    slider("Snowflakes", "Brightness", 0.1, 2.0, 0.8, "%4.2f",
           "How bright the snowflakes shine.");
    slider("Snowflakes", "Size", 0.05, 1.0, 0.35, "%4.2f",
           "How long the six main rays are.");
    slider("Snowflakes", "Rotation", 0, 60, 30, "%3.0f",
           "Turns the snowflakes, in degrees.");
    slider("Snowflakes", "Fine Rays", 0.0, 1.0, 0.6, "%4.2f",
           "Strength of the short rays between the main ones that make the flake look delicate.");

    HV.addUIGroup("Frost", "The icy colour and sheen");
    slider("Frost", "Coolness", 0.0, 1.0, 0.5, "%4.2f",
           "How blue the snowflakes are: 0 is pure white, 1 an icy blue.");
    slider("Frost", "Sheen", 0.0, 1.0, 0.25, "%4.2f",
           "A soft frosty glow around each snowflake.");

    HV.addUIGroup("Show/Hide Stars", "Paint where snowflakes should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Show brush to bring back snowflakes and with the Hide brush to "
                    + "remove the ones you do not want.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 2);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 6);
    HV.setValue("sharpeness", 0.85);
    HV.setValue("threshold", HV.value("Snowflakes", "Threshold"));
    HV.setValue("intensity", HV.value("Snowflakes", "Brightness"));
    HV.setValue("length", HV.value("Snowflakes", "Size"));
    HV.setValue("angle", HV.value("Snowflakes", "Rotation"));
    HV.setValue("secondIntensity", HV.value("Snowflakes", "Fine Rays"));
    HV.setValue("hue", -HV.value("Frost", "Coolness"));
    HV.setValue("softflareIntensity", HV.value("Frost", "Sheen"));
    HV.applyFinalEffect();
}
