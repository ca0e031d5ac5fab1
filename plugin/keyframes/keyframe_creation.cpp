#include "plugin/keyframes/keyframe_creation.h"

void CreateKeyframes()
{
}
