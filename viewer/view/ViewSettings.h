// The view's settings store: integers in the viewer's own profile, by
// section and key. The page view and each kind's page set keep their
// settings here (ViewSettings.cpp).
#pragma once

namespace viewsettings {

inline constexpr const char* kDisplay = "Display";
inline constexpr const char* kGlass = "MagGlass";

// The key's value, else def (also without an application).
int ReadInt(const char* section, const char* key, int def);
void WriteInt(const char* section, const char* key, int value);

}  // namespace viewsettings
