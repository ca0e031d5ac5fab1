// The plug-in's entry and the hooks it registers with the host.
#pragma once

#include "sdk/aegp.h"

// The entry the plug-in's property list names. Allocates and fills the state record, loads the
// views' resources from the plug-in file, opens the wave-out devices, creates the view's popup
// menu, acquires the dialog toolkit's suites, inserts the menu command "Velmora Tactline" into the
// Animation menu and registers the command, update-menu and death hooks. Returns the last host
// error (0 on success); a missing dialog toolkit releases everything and still returns 0.
extern "C" __attribute__((visibility("default"))) A_Err GPMain_Beatbind(
    SPBasicSuite* basic, A_long majorVersion, A_long minorVersion, const A_char* pluginPath,
    const A_char* resourcePath, AEGP_PluginID pluginId, AEGP_GlobalRefcon* globalRefcon);

// Keeps the menu command enabled, whatever window is active.
A_Err UpdateMenuHook(AEGP_GlobalRefcon global, AEGP_UpdateMenuRefcon refcon,
                     AEGP_WindowType activeWindow);

// Releases everything when the host quits, the state record last; returns the result of its free.
A_Err DeathHook(AEGP_GlobalRefcon global, AEGP_DeathRefcon refcon);
