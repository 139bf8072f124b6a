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

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Burst", "The rays of each burst");
    slider("Burst", "Threshold", 0.5, 1.0, 0.9, "%4.2f",
           "How bright a light must be to burst. Lower it for more bursts.");
    slider("Burst", "Brightness", 0.1, 2.0, 1.0, "%4.2f",
           "How bright the bursts are.");
    slider("Burst", "Size", 0.05, 1.0, 0.45, "%4.2f",
           "How far the rays reach.");
    slider("Burst", "Rays", 4, 16, 8, "%3.0f",
           "How many rays each burst has.");
    slider("Burst", "Rotation", 0, 90, 22, "%3.0f",
           "Turns the bursts, in degrees.");

    HV.addUIGroup("Rainbow", "The rainbow colours and the ring");
    slider("Rainbow", "Rainbow Strength", 0.0, 1.0, 0.8, "%4.2f",
           "How strongly the rays are split into rainbow colours.");
    slider("Rainbow", "Rainbow Bands", 0.5, 5.0, 1.5, "%4.2f",
           "How many times the colours repeat along each ray: low values give one broad rainbow, "
           + "high values many fine bands.");
    slider("Rainbow", "Ring Flare", 0.0, 1.0, 0.35, "%4.2f",
           "A faint coloured ring around each burst.");

    HV.addUIGroup("Show/Hide Stars", "Paint where bursts should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Show brush to bring back bursts and with the Hide brush to remove "
                    + "the ones you do not want.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 0);
    HV.setValue("outputType", 0);
    HV.setValue("sharpeness", 0.7);
    HV.setValue("saturation", 0.3);
    HV.setValue("threshold", HV.value("Burst", "Threshold"));
    HV.setValue("intensity", HV.value("Burst", "Brightness"));
    HV.setValue("length", HV.value("Burst", "Size"));
    HV.setValue("nop", HV.value("Burst", "Rays"));
    HV.setValue("angle", HV.value("Burst", "Rotation"));
    HV.setValue("rainbowIntensity", HV.value("Rainbow", "Rainbow Strength"));
    HV.setValue("rainbowfreq", HV.value("Rainbow", "Rainbow Bands"));
    HV.setValue("ringflareIntensity", HV.value("Rainbow", "Ring Flare"));
    HV.applyFinalEffect();
}
