#ifndef HVSETTINGASSIGNMENT_H
#define HVSETTINGASSIGNMENT_H

#include <string>

// A value the settings block gives one parameter of a filter: a choice's text or a number.
struct HvSettingAssignment
{
    std::string group;   // group key: counter and group name, e.g. "1Star Settings"
    std::string name;
    bool isText = false;
    std::string text;
    double number = 0.0;
};

#endif // HVSETTINGASSIGNMENT_H
