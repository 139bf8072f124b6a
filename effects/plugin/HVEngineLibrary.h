#ifndef HVENGINELIBRARY_H
#define HVENGINELIBRARY_H

#include <QLibrary>

// A fresh handle on the image engine library "hviglint10" for one use.
// The library is looked up by its name first, so a process that already holds an engine (the
// editor links it) gets that one; when the name finds nothing, the copy beside this plug-in is
// taken, which is where the build and the installation put it.
class HVEngineLibrary
{
public:
    HVEngineLibrary();
    HVEngineLibrary(const HVEngineLibrary &) = delete;
    HVEngineLibrary &operator=(const HVEngineLibrary &) = delete;

    // Loads the library once; true when it is loaded.
    bool load();

    // The exported function `name` as a pointer of type F, or null when it is not exported.
    template <typename F>
    F resolve(const char *name)
    {
        return reinterpret_cast<F>(m_library.resolve(name));
    }

    // Maps an engine code to a status: 1 stays 1, 0 (stopped on request) becomes 14, anything
    // else 6. On failure this handle is unloaded.
    int handleImProcReturnCode(int code);

private:
    QLibrary m_library;
    bool m_tried = false;
};

// The engine function `function` of the contract header, typed by its declaration there.
#define HV_ENGINE_RESOLVE(engine, function) (engine).resolve<decltype(&function)>(#function)

#endif
