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

// In the engine's order of output and star types, so a choice's position is its engine code.
var MODES = ["Combined", "Stars Only", "Highlights Only"];
var STAR_TYPES = ["Traditional Star", "Sparkle Star", "Soft Star"];

// The engine measures ray length in image diagonals; a full Size reaches a fifth of the diagonal,
// beyond which rays of neighbouring lights cross the whole picture.
var LENGTH_PER_SIZE = 0.2;
// Glow and ring strengths (the engine takes 0 to 4) at a full slider: a stronger glow ends in
// visible square edges around clusters of lights, and a stronger ring outshines the stars.
var GLOW_AT_FULL = 3.0;
var RING_AT_FULL = 2.5;
var MOST_POINTS = 16;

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

// A choice the list does not offer (a settings block from elsewhere) falls back to the first one
// rather than reaching the engine as an invalid code.
function choiceCode(group, name, choices)
{
    return Math.max(0, choices.indexOf(HV.choice(group, name)));
}

function setupFilter()
{
    HV.addUIGroup("Star Settings", "What kind of stars to draw and how they are shown");
    list("Star Settings", "Mode", MODES, "Combined",
         "Combined draws the stars over your photo. Stars Only shows the stars alone on black, for "
         + "checking them or blending them yourself. Highlights Only shows on black just the bright "
         + "spots that get stars, which helps when setting the Threshold.");
    list("Star Settings", "Star Type", STAR_TYPES, "Traditional Star",
         "The shape of each star. Traditional Star has long rays that taper to fine tips. Sparkle "
         + "Star has short, steep rays, every other one shorter, like a twinkle. Soft Star has wider, "
         + "gentler rays with more glow.");

    HV.addUIGroup("Main Adjustments", "Which lights get stars, and how big and bright the stars are");
    slider("Main Adjustments", "Threshold", 0.85, 1.0, 1.0, "%4.2f",
           "How bright a spot must be to get a star, as a share of full brightness. At 1.00 only lights "
           + "that are blown out to white get stars; lower it to add stars to dimmer highlights. Too low "
           + "and large bright areas turn into streaks.");
    slider("Main Adjustments", "Luminance", 0.0, 2.0, 0.75, "%4.2f",
           "Brightness of the rays. Raise it for bold, glaring stars; lower it for a subtle sparkle. "
           + "At 0 the rays disappear and only Glow and Ring Flare remain.");
    slider("Main Adjustments", "Size", 0.05, 1.0, 0.5, "%4.2f",
           "Length of the rays. At 1.00 a ray reaches a fifth of the way across the picture diagonally. "
           + "Longer rays suit a few strong lights; shorter ones keep busy scenes tidy. Glow and Ring "
           + "Flare grow with it.");
    slider("Main Adjustments", "Angle", 0, 180, 75, "%3.0f",
           "Direction of the first ray in degrees, counter-clockwise from horizontal, like turning a "
           + "star filter on the lens.");
    slider("Main Adjustments", "Number of Points", 2, MOST_POINTS, 4, "%3.0f",
           "How many rays each star has: 2 gives a single streak, 4 a cross, 6 a snowflake, 8 or more "
           + "a starburst.");
    slider("Main Adjustments", "Spread", 0.0, 1.0, 0.2, "%4.2f",
           "How the light is shared along each ray. Low values keep it bright close to the light and "
           + "fade it quickly; high values carry it evenly out to the tips, for longer-looking rays.");

    HV.addUIGroup("Color Adjustments", "The colour of the stars");
    slider("Color Adjustments", "Saturation", -1.0, 1.0, 0.0, "%4.2f",
           "Colour of the stars. At 0 each star takes the colour of the light that makes it; move left "
           + "to fade the stars to white, right to make their colours richer.");
    slider("Color Adjustments", "Temperature", -1.0, 1.0, 0.0, "%4.2f",
           "Tints the stars: move left for cool blue stars, right for warm golden ones. 0 leaves them "
           + "as they are.");
    slider("Color Adjustments", "RainBow Strength", 0.0, 1.0, 0.0, "%4.2f",
           "Splits the rays into rainbow colours, as a diffraction grating does. 0 keeps them plain.");
    slider("Color Adjustments", "RainBow Frequency", 0.0, 1.0, 0.0, "%4.2f",
           "How often the rainbow colours repeat along each ray: 0 gives one broad rainbow, 1 eight "
           + "fine bands. Fine bands blur together on large lights. Needs some RainBow Strength.");

    HV.addUIGroup("Additional Effects", "Extra lens effects around each star");
    slider("Additional Effects", "Secondary Points", 0.0, 1.0, 0.0, "%4.2f",
           "Adds a second set of rays, half as long, between the main ones. This sets how bright they "
           + "are; 0 leaves them out.");
    slider("Additional Effects", "Glow", 0.0, 1.0, 0.0, "%4.2f",
           "A soft halo of light around each star, like a misty lens. It grows with Size.");
    slider("Additional Effects", "Ring Flare", 0.0, 1.0, 0.0, "%4.2f",
           "A thin ring of light around each star, slightly coloured at its edge, as some lenses "
           + "produce. Its size follows Size.");

    HV.addUIGroup("Show/Hide Stars", "Paint where stars should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush over stars you do not want, and with the Show brush to bring "
                    + "back stars you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("outputType", choiceCode("Star Settings", "Mode", MODES));
    HV.setValue("starType", choiceCode("Star Settings", "Star Type", STAR_TYPES));
    HV.setValue("threshold", HV.value("Main Adjustments", "Threshold"));
    HV.setValue("intensity", HV.value("Main Adjustments", "Luminance"));
    HV.setValue("length", LENGTH_PER_SIZE * HV.value("Main Adjustments", "Size"));
    HV.setValue("angle", HV.value("Main Adjustments", "Angle"));
    var points = Math.round(HV.value("Main Adjustments", "Number of Points"));
    HV.setValue("nop", Math.min(Math.max(points, 2), MOST_POINTS));
    HV.setValue("sharpeness", 1.0 - HV.value("Main Adjustments", "Spread"));
    HV.setValue("saturation", HV.value("Color Adjustments", "Saturation"));
    HV.setValue("hue", HV.value("Color Adjustments", "Temperature"));
    HV.setValue("rainbowIntensity", HV.value("Color Adjustments", "RainBow Strength"));
    HV.setValue("rainbowfreq", HV.value("Color Adjustments", "RainBow Frequency"));
    HV.setValue("secondIntensity", HV.value("Additional Effects", "Secondary Points"));
    HV.setValue("softflareIntensity", GLOW_AT_FULL * HV.value("Additional Effects", "Glow"));
    HV.setValue("ringflareIntensity", RING_AT_FULL * HV.value("Additional Effects", "Ring Flare"));
    HV.applyFinalEffect();
}
