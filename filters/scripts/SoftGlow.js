// Soft Glow: warm halos around the lights with only a hint of rays, a dreamy, misty look.

HV.filtername = "Filter - Soft Glow";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/soft-glow";
HV.email = "support@example.com";
HV.about = "Wraps the lights in soft, warm halos with just a hint of star rays, like a misty "
         + "evening or a diffusion filter.";
HV.genres = ["Glow", "Light"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

// The engine sizes the glow from the ray length: a full Glow Size reaches this many image
// diagonals, so the halo is about a tenth of that across.
var LENGTH_AT_FULL = 0.35;
// Glow strength the engine takes at a full Glow Strength. Stronger halos around clusters of
// lights end in visible square edges.
var GLOW_AT_FULL = 0.8;
// Ray brightness at a full Ray Strength: rays stay a hint under the glow.
var RAYS_AT_FULL = 0.4;

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Glow", "The halos around the lights");
    slider("Glow", "Threshold", 0.85, 1.0, 1.0, "%4.2f",
           "How bright a light must be to glow, as a share of full brightness. Lower it to let more of "
           + "the highlights glow.");
    slider("Glow", "Glow Strength", 0.0, 1.0, 0.6, "%4.2f",
           "How bright the halo around each light is.");
    slider("Glow", "Glow Size", 0.2, 1.0, 0.6, "%4.2f",
           "How far the halo spreads around each light, and how far the soft rays reach.");
    slider("Glow", "Warmth", -1.0, 1.0, 0.4, "%4.2f",
           "Colour of the glow: left for a cool moonlit glow, right for a warm candle-like glow.");
    slider("Glow", "Light Colour", -1.0, 1.0, 0.0, "%4.2f",
           "At 0 the glow takes on the colour of the light itself; move left for a paler glow, right "
           + "for a more colourful one.");

    HV.addUIGroup("Rays", "A hint of star rays inside the glow");
    slider("Rays", "Ray Strength", 0.0, 1.0, 0.3, "%4.2f",
           "How visible the soft rays are; 0 leaves only the glow.");
    slider("Rays", "Ray Angle", 0, 90, 45, "%3.0f",
           "Turns the four soft rays, in degrees: 0 gives an upright cross, 45 a diagonal one.");

    HV.addUIGroup("Show/Hide Stars", "Paint where glow should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush where you want no glow, and with the Show brush to bring "
                    + "back glow you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 2);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 4);
    // Most of the rays' light stays near the lamp, so the long rays that size the glow stay faint.
    HV.setValue("sharpeness", 1.0);
    HV.setValue("threshold", HV.value("Glow", "Threshold"));
    HV.setValue("softflareIntensity", GLOW_AT_FULL * HV.value("Glow", "Glow Strength"));
    HV.setValue("length", LENGTH_AT_FULL * HV.value("Glow", "Glow Size"));
    HV.setValue("hue", HV.value("Glow", "Warmth"));
    HV.setValue("saturation", HV.value("Glow", "Light Colour"));
    HV.setValue("intensity", RAYS_AT_FULL * HV.value("Rays", "Ray Strength"));
    HV.setValue("angle", HV.value("Rays", "Ray Angle"));
    HV.applyFinalEffect();
}
