#ifndef HVPANELPARAMETER_H
#define HVPANELPARAMETER_H

#include <string>

// One parameter of the current filter's panel, as the settings block records it.
struct HvPanelParameter
{
    enum Kind { Slider, List, ColourPicker, CentreSelect, Other };

    Kind kind = Other;
    double value = 0.0;          // slider
    std::string choice;          // list: the chosen item's text
    int red = 0, green = 0, blue = 0;   // colour picker
    double x = 0.0, y = 0.0;     // centre select
};

#endif // HVPANELPARAMETER_H
