// Cross Screen: the classic four-point cross of a cross-screen lens filter: long, even, white arms.

HV.filtername = "Filter - Cross Screen";
HV.provider = "Halvane Labs";
HV.url = "https://www.example.com/halvaneglinteffects/cross-screen";
HV.email = "support@example.com";
HV.about = "Long, even four-point crosses in clean white light on every strong light, as a "
         + "cross-screen filter draws them at night.";
HV.genres = ["Stars"];
HV.effectsused = ["starfilter"];
HV.allowtuning = true;
HV.formatsupport = 0;
HV.needsInputMask = false;
HV.zoomsupport = 1;

// Arm length in image diagonals at a full Length slider.
var LENGTH_AT_FULL = 0.25;

function slider(group, name, min, max, initial, format, tip)
{
    HV.addParameter(group, name, "slider", tip);
    HV.setParameter(group, name, min, max, initial, format);
}

function setupFilter()
{
    HV.addUIGroup("Cross", "The crosses and the lights that get them");
    slider("Cross", "Threshold", 0.85, 1.0, 1.0, "%4.2f",
           "How bright a light must be to get a cross, as a share of full brightness. Lower it to put "
           + "crosses on dimmer lights as well; too low and bright areas smear into streaks.");
    slider("Cross", "Brightness", 0.1, 2.0, 1.0, "%4.2f",
           "How bright the arms of the crosses are.");
    slider("Cross", "Length", 0.1, 1.0, 0.6, "%4.2f",
           "How far the arms reach. At 1.00 an arm runs a quarter of the way across the picture "
           + "diagonally.");
    slider("Cross", "Rotation", 0, 90, 45, "%3.0f",
           "Turns the crosses, in degrees: 0 gives an upright plus sign, 45 a diagonal cross.");
    slider("Cross", "Spread", 0.0, 1.0, 0.5, "%4.2f",
           "How the light is shared along each arm: low values keep it close to the light, high "
           + "values carry it evenly out to the tips.");
    slider("Cross", "Warmth", -1.0, 1.0, 0.0, "%4.2f",
           "Tints the crosses: left for cool blue, right for warm gold. At 0 they are pure white.");

    HV.addUIGroup("Show/Hide Stars", "Paint where crosses should appear or disappear");
    HV.addParameter("Show/Hide Stars", "Brushes", "masktools",
                    "Paint with the Hide brush over crosses you do not want, and with the Show brush to "
                    + "bring back crosses you hid.");
}

function doFilter()
{
    HV.prepareEffect("starfilter");
    HV.setValue("starType", 0);
    HV.setValue("outputType", 0);
    HV.setValue("nop", 4);
    // White arms whatever the colour of the lamp, as the plain glass of the filter gives.
    HV.setValue("saturation", -1.0);
    HV.setValue("threshold", HV.value("Cross", "Threshold"));
    HV.setValue("intensity", HV.value("Cross", "Brightness"));
    HV.setValue("length", LENGTH_AT_FULL * HV.value("Cross", "Length"));
    HV.setValue("angle", HV.value("Cross", "Rotation"));
    HV.setValue("sharpeness", 1.0 - HV.value("Cross", "Spread"));
    HV.setValue("hue", HV.value("Cross", "Warmth"));
    HV.applyFinalEffect();
}
