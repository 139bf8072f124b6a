#ifndef HVMAKERSITE_H
#define HVMAKERSITE_H

// The maker's web site. A reserved example domain until the product has a real one.
namespace HvMakerSite {
constexpr char domain[] = "halvanelabs.example";
constexpr char webRoot[] = "https://www.halvanelabs.example";
}

#endif
