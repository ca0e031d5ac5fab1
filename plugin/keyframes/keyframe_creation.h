// Keyframe creation: one keyframe per frame on every target stream, on its own layer and on the
// extra layers picked.
#pragma once

// "Create Keyframes". Not written yet: for now nothing happens.
void CreateKeyframes();
