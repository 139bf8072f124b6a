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

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Glow", "The halos around the lights");
    slider("Glow", "Threshold", 0.5, 1.0, 0.85, "%4.2f",
           "How bright a light must be to glow. Lower it to let more of the highlights glow.");
    slider("Glow", "Glow Strength", 0.0, 1.0, 0.7, "%4.2f",
           "How strong and wide the halo around each light is.");
    slider("Glow", "Warmth", -1.0, 1.0, 0.4, "%4.2f",
           "Colour of the glow: left for a cool moonlit glow, right for a warm candle-like glow.");
    slider("Glow", "Light Colour", 0.0, 1.0, 0.5, "%4.2f",
           "How much the glow takes on the colour of the light itself.");

    HV.addUIGroup("Rays", "A hint of star rays inside the glow");
    slider("Rays", "Ray Strength", 0.0, 1.0, 0.25, "%4.2f",
           "How visible the soft rays are; 0 leaves only the glow.");
    slider("Rays", "Ray Length", 0.05, 0.6, 0.2, "%4.2f",
           "How far the soft rays reach.");

    HV.addUIGroup("Show/Hide Stars", "Paint where glow should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Show brush to bring back the glow and with the Hide brush to remove it.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 1);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 6);
    HV.setValue("sharpeness", 0.2);
    HV.setValue("angle", 90);
    HV.setValue("threshold", HV.value("Glow", "Threshold"));
    HV.setValue("softflareIntensity", HV.value("Glow", "Glow Strength"));
    HV.setValue("hue", HV.value("Glow", "Warmth"));
    HV.setValue("saturation", HV.value("Glow", "Light Colour"));
    HV.setValue("intensity", HV.value("Rays", "Ray Strength"));
    HV.setValue("length", HV.value("Rays", "Ray Length"));
    HV.applyFinalEffect();
}
