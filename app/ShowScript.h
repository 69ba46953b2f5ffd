#pragma once
// The show script: one function, run once while the loading music plays,
// that loads what must be ready before the show, creates every brush and
// schedules every event on the timeline.

namespace krv {

// `backgroundLoading`: scenes marked for it load on loader threads during the
// show (true) or at once, here (false).
void buildShow(bool backgroundLoading);

// Everything the show holds goes, in the order it depends on one another:
// the timeline's events and the active brushes, then what the script made
// for the show's whole life (the brushes' materials), the mesh and scene
// stocks and the pictures. Called at shutdown while the show's context is
// still current.
void releaseShow();

// The stream the show plays from its first frame until the finale's module.
inline constexpr const char* kShowStream = "demo\\Windrose.mp3";

// The show's sections: start times in seconds of show time.
inline constexpr float kSectionIntro = 0.0f;
inline constexpr float kSectionShadows = 15.5f;
inline constexpr float kSectionMosque = 42.5f;
inline constexpr float kSectionCubes = 75.1f;
inline constexpr float kSectionMetaballs = 93.6f;
inline constexpr float kSectionFireworks = 126.6f;
inline constexpr float kSectionFinale = 166.1f;
inline constexpr float kSectionEnd = 241.1f;
// Used only to release the end picture.
inline constexpr float kSectionClosing = 1241.1f;

}  // namespace krv
