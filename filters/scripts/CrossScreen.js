// Cross Screen: the classic four-point cross of a cross-screen lens filter, crisp and white.

HV.filtername = "Filter - Cross Screen";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/cross-screen";
HV.email = "support@example.com";
HV.about = "Long, crisp four-point crosses on every strong light, as a cross-screen filter makes "
         + "them at night.";
HV.genres = ["Stars"];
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
    HV.addUIGroup("Cross", "The crosses and the lights that get them");
    slider("Cross", "Threshold", 0.5, 1.0, 0.95, "%4.2f",
           "How bright a light must be to get a cross. Lower it to put crosses on dimmer lights as well.");
    slider("Cross", "Brightness", 0.1, 2.0, 0.9, "%4.2f",
           "How bright the crosses are.");
    slider("Cross", "Length", 0.1, 1.0, 0.7, "%4.2f",
           "How far the arms of each cross reach.");
    slider("Cross", "Rotation", 0, 90, 45, "%3.0f",
           "Turns the crosses, in degrees: 0 gives an upright plus sign, 45 a diagonal cross.");
    slider("Cross", "Crispness", 0.5, 1.0, 0.9, "%4.2f",
           "How fine the arms are: high values give needle-thin arms, lower ones softer, wider arms.");

    HV.addUIGroup("Show/Hide Stars", "Paint where crosses should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Show brush to bring back crosses and with the Hide brush to remove "
                    + "the ones you do not want.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 2);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 4);
    HV.setValue("threshold", HV.value("Cross", "Threshold"));
    HV.setValue("intensity", HV.value("Cross", "Brightness"));
    HV.setValue("length", HV.value("Cross", "Length"));
    HV.setValue("angle", HV.value("Cross", "Rotation"));
    HV.setValue("sharpeness", HV.value("Cross", "Crispness"));
    HV.applyFinalEffect();
}
