/*
 * Puts a recording function into each named slot of the GL entry-point table and collects the
 * calls those functions receive. Each slot is built from the entry-point list and pairs the table
 * member with a Recorder specialised on its position, so every slot's recorder has its own
 * forwarding target. The constructor saves each slot's function, makes it the recorder's target
 * and stores the recorder; the destructor puts the saved functions back. The call list and the
 * flags are namespace globals shared by all recorders, which is why only one RecordingGL may exist
 * at a time.
 */
#include "tests/support/RecordingGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "render/GL.h"
#include "render/GLBinding.h"

namespace {

// Filled by every Recorder::call and emptied when a RecordingGL is made or destroyed.
std::vector<GLCall> recorded;
bool forwarding = false;
bool recorderActive = false;

// Pointers go through uintptr_t because they cannot be cast to double directly; enumerants and
// integers convert as they are.
template <class T>
double argValue(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<double>(reinterpret_cast<uintptr_t>(value));
  } else {
    return static_cast<double>(value);
  }
}

// One table slot, with its type erased.
struct Slot {
  const char* entryName;  // not owned: static text
  void* address;   // not owned: the member of glTable
  void* recorder;  // the recording function for this slot
  void (*store)(void* address, void* function);
  void* (*load)(void* address);
  void (*setPrevious)(void* function);  // the recorder's forwarding target
  void* saved;  // what the slot held before recording started
};

// Casts back to the slot's real function-pointer type, so that a type-erased Slot can still write
// the member correctly.
template <class Fn>
void storeSlot(void* address, void* function) {
  *static_cast<Fn*>(address) = reinterpret_cast<Fn>(function);
}

template <class Fn>
void* loadSlot(void* address) {
  return reinterpret_cast<void*>(*static_cast<Fn*>(address));
}

template <int Id, class Fn>
struct Recorder;

// Every Id gets its own specialisation, so `previous` is a separate static for each slot.
template <int Id, class R, class... A>
struct Recorder<Id, R (*)(A...)> {
  // Set while recording: the slot's previous function, to forward to.
  static inline R (*previous)(A...) = nullptr;

  static R call(A... args) {
    recorded.push_back(GLCall{glEntryPoints()[Id].name, {argValue(args)...}});
    if (forwarding && previous != nullptr) return previous(args...);
    // Without forwarding, a non-void entry point returns a value-initialised R: zero for numbers,
    // null for pointers.
    if constexpr (!std::is_void_v<R>) return R{};
  }
  static void setPrevious(void* function) { previous = reinterpret_cast<R (*)(A...)>(function); }
};

template <int Id, class Fn>
Slot makeSlot(const char* entryName, Fn& slot) {
  return Slot{entryName,     &slot,
              reinterpret_cast<void*>(&Recorder<Id, Fn>::call),
              &storeSlot<Fn>, &loadSlot<Fn>,
              &Recorder<Id, Fn>::setPrevious, nullptr};
}

// Every slot's id is its position in the table; __COUNTER__ numbers them.
constexpr int kCounterBase = __COUNTER__ + 1;

// KRV_GL_GROUP expands to nothing and leaves __COUNTER__ alone, so the first entry gets Id 0, the
// next 1, and so on.
Slot slots[] = {
#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) makeSlot<__COUNTER__ - kCounterBase>(#name, name),
#include "render/GLEntryPoints.inc"
};

// A linear search by exact name; an unknown name gives null.
Slot* findSlot(std::string_view entryName) {
  for (Slot& slot : slots) {
    if (entryName == slot.entryName) return &slot;
  }
  return nullptr;
}

std::vector<Slot*> installedSlots;

}  // namespace

std::ostream& operator<<(std::ostream& out, const GLCall& call) {
  out << call.name << '(';
  for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
  return out << ')';
}

RecordingGL::RecordingGL(std::initializer_list<std::string_view> names, bool forward) {
  EXPECT_FALSE(recorderActive) << "only one RecordingGL at a time";
  recorderActive = true;
  forwarding = forward;
  recorded.clear();
  for (std::string_view entryName : names) {
    Slot* slot = findSlot(entryName);
    if (slot == nullptr) {
      ADD_FAILURE() << "RecordingGL: no entry point named " << entryName;
      continue;
    }
    // A name given twice is skipped; otherwise `saved` would capture the recorder itself, and the
    // destructor would leave the recorder in the table.
    if (std::find(installedSlots.begin(), installedSlots.end(), slot) != installedSlots.end()) continue;
    slot->saved = slot->load(slot->address);
    // The target is set before the recorder is stored, so a call that arrives straight away
    // already forwards correctly.
    slot->setPrevious(slot->saved);
    slot->store(slot->address, slot->recorder);
    installedSlots.push_back(slot);
  }
}

RecordingGL::~RecordingGL() {
  for (Slot* slot : installedSlots) {
    slot->store(slot->address, slot->saved);
    // Clears the target so that a later recorder on this slot cannot reach a stale function.
    slot->setPrevious(nullptr);
  }
  installedSlots.clear();
  recorded.clear();
  forwarding = false;
  recorderActive = false;
}

const std::vector<GLCall>& RecordingGL::calls() const { return recorded; }

std::vector<GLCall> RecordingGL::callsTo(std::string_view entryName) const {
  std::vector<GLCall> result;
  for (const GLCall& call : recorded) {
    if (call.name == entryName) result.push_back(call);
  }
  return result;
}

size_t RecordingGL::count(std::string_view entryName) const { return callsTo(entryName).size(); }

void RecordingGL::clear() { recorded.clear(); }
