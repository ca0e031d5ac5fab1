// The drawing resources the views share: the bitmaps of the plug-in file and the view font.
#pragma once

// Loads the plug-in file at `path` as a module, loads the twelve bitmaps the views draw (202, 208,
// 205, 201, 204, 203, 206, 209, 210, 211, 212, 213, in this order) and creates the view font, then
// frees the module. Returns false as soon as the module or a bitmap does not load; the bitmaps
// loaded until then stay loaded, and the font is not created.
bool LoadViewResources(const char* path);

// Deletes the bitmaps and the font that are loaded (the death hook).
void ReleaseViewResources();
