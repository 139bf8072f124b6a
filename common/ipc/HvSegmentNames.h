#ifndef HVSEGMENTNAMES_H
#define HVSEGMENTNAMES_H

// The five hand-off segments. Each is a data object of this name and an Info object whose name
// adds "Info".
namespace HvSegmentNames {

constexpr const char *param = "__halvaneGlintEffects_param";
constexpr const char *sourceProfile = "__halvaneGlintEffects_srcIcc";
constexpr const char *planes[3] = {"__halvaneGlintEffects_plane0", "__halvaneGlintEffects_plane1",
                                   "__halvaneGlintEffects_plane2"};

} // namespace HvSegmentNames

#endif // HVSEGMENTNAMES_H
