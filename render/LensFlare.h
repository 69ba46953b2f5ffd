#pragma once
// Lens flares: a glow at a light's screen position, sixteen coloured discs
// and rings strung along the line from the light through the screen centre,
// and fifty faint rays. Drawn only when the light is inside the camera's
// frustum and not completely hidden, judged from 25 depth samples around it.
//
// The five flare pictures are read once, at the first flare request, from
// the engine's data directory and shared by all flares. When none of them
// can be read, no flare is ever drawn.

#include <string>

#include "core/Vector.h"

class Camera;
struct LightParams;

// Draws the flare of `light` (only its worldPosition is used) through
// `camera`. Called by the scene after its objects, with the scene's viewport
// current and the camera's matrices loaded. Leaves the frame state as it
// found it (culling on, depth test on, blending and texturing off).
void drawLensFlare(const Camera& camera, const LightParams& light);
// The same for a light at `lightPosition` (world space).
void drawLensFlare(const Camera& camera, const Vector3& lightPosition);

// Where the flare pictures are read from: the environment variable
// KRV_DATA_DIR when set and not empty, else the directory fixed at build
// time.
std::string lensFlareDataDir();

// Deletes the flare textures (when a context is current) and forgets that
// they were loaded, so the next flare request reads the pictures again. For
// shutdown and for tests that change contexts.
void releaseLensFlares();

// Whether the last load found at least one picture.
bool lensFlaresLoaded();
