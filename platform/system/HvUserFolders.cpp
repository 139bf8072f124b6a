/*
 * Finds the user's home and documents folders. home() prefers $HOME and falls back to the password
 * database. documents() reads XDG_DOCUMENTS_DIR from user-dirs.dirs under $XDG_CONFIG_HOME or
 * ~/.config, and uses "Documents" under home when that gives nothing usable. Both return an empty
 * string when no home folder is known.
 */
#include "HvUserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The value of XDG_DOCUMENTS_DIR="..." in user-dirs.dirs, with $HOME expanded.
std::string documentsFromUserDirs(const std::string &home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string line;
    while (std::getline(file, line)) {
        // Only lines that begin exactly with the key and end in a quote are used; indented lines
        // or lines with trailing comments are skipped.
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // Only a leading "$HOME" is expanded: "$HOME/Docs" becomes the home folder plus "/Docs".
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A relative path, or one that is just the home folder, is passed over, and the search
        // goes on with later lines.
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/")
            return value;
    }
    return std::string();
}

} // namespace

std::string HvUserFolders::home()
{
    const std::string fromEnvironment = environment("HOME");
    if (!fromEnvironment.empty())
        return fromEnvironment;
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

std::string HvUserFolders::documents()
{
    const std::string homeFolder = home();
    if (homeFolder.empty())
        return std::string();
    const std::string configured = documentsFromUserDirs(homeFolder);
    return configured.empty() ? homeFolder + "/Documents" : configured;
}
