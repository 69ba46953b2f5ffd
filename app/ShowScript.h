#pragma once
// The show script: one function, run once while the loading music plays,
// that loads what must be ready before the show, creates every brush and
// schedules every event on the timeline.

namespace krv {

// `backgroundLoading`: scenes marked for it load on loader threads during the
// show (true) or at once, here (false).
void buildShow(bool backgroundLoading);

}  // namespace krv
