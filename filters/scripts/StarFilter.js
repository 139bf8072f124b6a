// Star Filter: star-shaped glints on the bright points of a photo, with rainbow colours, glow and
// ring flare. The host's last-used settings are applied to this filter by its group and
// parameter names, so those names and their order must stay as they are.

HV.filtername = "Filter - Star Filter";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/star-filter";
HV.email = "support@example.com";
HV.about = "Adds star-shaped glints to the lights and bright highlights of your photo, like a star "
         + "filter screwed onto the lens, with optional rainbow colours, glow and ring flares.";
HV.genres = ["Stars", "Light"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

var MODES = ["Combined", "Stars Only"];
var STAR_TYPES = ["Traditional Star", "Soft Star", "Thin Star"];

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function list(group, name, choices, initial, tip)
{
    HV.addParameter(group, name, "list", tip);
    HV.setParameter(group, name, choices, initial, "combobox");
}

function setupFilter()
{
    HV.addUIGroup("Star Settings", "What kind of stars to draw and how they are shown");
    list("Star Settings", "Mode", MODES, "Combined",
         "Combined draws the stars over your photo. Stars Only shows the stars on black, "
         + "handy for checking them or for blending them yourself in another layer.");
    list("Star Settings", "Star Type", STAR_TYPES, "Traditional Star",
         "The shape of each star: Traditional has bright, tapering spikes, Soft has wide gentle "
         + "rays and Thin has fine needle-like rays.");

    HV.addUIGroup("Main Adjustments", "Which lights get stars, and how big and bright the stars are");
    slider("Main Adjustments", "Threshold", 0.5, 1.0, 1.0, "%4.2f",
           "How bright a spot must be to get a star. At 1.00 only the brightest lights shine; "
           + "lower it to give stars to dimmer highlights too.");
    slider("Main Adjustments", "Luminance", 0.0, 2.0, 0.75, "%4.2f",
           "Brightness of the stars. Raise it for bold, glaring stars; lower it for a subtle sparkle.");
    slider("Main Adjustments", "Size", 0.05, 1.0, 0.5, "%4.2f",
           "Length of the star rays. Longer rays suit a few strong lights; shorter ones keep busy "
           + "scenes tidy.");
    slider("Main Adjustments", "Angle", 0, 180, 75, "%3.0f",
           "Rotation of the stars in degrees, like turning a star filter on the lens.");
    slider("Main Adjustments", "Number of Points", 2, 16, 4, "%3.0f",
           "How many rays each star has: 4 gives a cross, 6 a snowflake, 8 a starburst.");
    slider("Main Adjustments", "Spread", 0.0, 1.0, 0.2, "%4.2f",
           "How soft the rays are: low values give crisp, thin rays; high values give broad, "
           + "diffuse rays.");

    HV.addUIGroup("Color Adjustments", "The colour of the stars");
    slider("Color Adjustments", "Saturation", 0.0, 1.0, 0.0, "%4.2f",
           "How much of the light's own colour the star keeps. At 0 the stars are white; raise it "
           + "for stars tinted by the lamp that makes them.");
    slider("Color Adjustments", "Temperature", -1.0, 1.0, 0.0, "%4.2f",
           "Tints the stars: move left for cool blue stars, right for warm golden stars.");
    slider("Color Adjustments", "RainBow Strength", 0.0, 1.0, 0.0, "%4.2f",
           "Splits the rays into rainbow colours, as a diffraction grating does. 0 keeps them plain.");
    slider("Color Adjustments", "RainBow Frequency", 0.0, 5.0, 0.0, "%4.2f",
           "How many times the rainbow colours repeat along each ray. Works together with RainBow "
           + "Strength.");

    HV.addUIGroup("Additional Effects", "Extra lens effects around each star");
    slider("Additional Effects", "Secondary Points", 0.0, 1.0, 0.0, "%4.2f",
           "Adds a second set of shorter, fainter rays between the main ones.");
    slider("Additional Effects", "Glow", 0.0, 1.0, 0.0, "%4.2f",
           "A soft halo of light around each star, like a misty lens.");
    slider("Additional Effects", "Ring Flare", 0.0, 1.0, 0.0, "%4.2f",
           "A faint ring of light around the strongest stars, as some lenses produce.");

    HV.addUIGroup("Show/Hide Stars", "Paint where stars should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Show brush to bring back stars and with the Hide brush to remove "
                    + "stars you do not want.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("outputType", MODES.indexOf(HV.choice("Star Settings", "Mode")));
    HV.setValue("starType", STAR_TYPES.indexOf(HV.choice("Star Settings", "Star Type")));
    HV.setValue("threshold", HV.value("Main Adjustments", "Threshold"));
    HV.setValue("intensity", HV.value("Main Adjustments", "Luminance"));
    HV.setValue("length", HV.value("Main Adjustments", "Size"));
    HV.setValue("angle", HV.value("Main Adjustments", "Angle"));
    HV.setValue("nop", HV.value("Main Adjustments", "Number of Points"));
    HV.setValue("sharpeness", 1.0 - HV.value("Main Adjustments", "Spread"));
    HV.setValue("saturation", HV.value("Color Adjustments", "Saturation"));
    HV.setValue("hue", HV.value("Color Adjustments", "Temperature"));
    HV.setValue("rainbowIntensity", HV.value("Color Adjustments", "RainBow Strength"));
    HV.setValue("rainbowfreq", HV.value("Color Adjustments", "RainBow Frequency"));
    HV.setValue("secondIntensity", HV.value("Additional Effects", "Secondary Points"));
    HV.setValue("softflareIntensity", HV.value("Additional Effects", "Glow"));
    HV.setValue("ringflareIntensity", HV.value("Additional Effects", "Ring Flare"));
    HV.applyFinalEffect();
}
