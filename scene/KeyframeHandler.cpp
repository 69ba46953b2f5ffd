/*
 * Serializes and evaluates keyframe handlers. The constant handler stores one Vector3 and returns
 * it at any time. The envelope handler stores three envelopes and evaluates each one at the given
 * time into one component. Each serialize calls its base first, so the base's persistent fields
 * come before the handler's own.
 */
#include "scene/KeyframeHandler.h"

#include "core/Errors.h"

void KeyframeHandler::serialize(persistent_store& store, bool writing) { persistent::serialize(store, writing); }

void ConstantKeyframeHandler::serialize(persistent_store& store, bool writing) {
  KeyframeHandler::serialize(store, writing);
  // The same call reads or writes the value, depending on `writing`.
  store.transfer(writing, value_);
}

Vector3& ConstantKeyframeHandler::evaluate(Vector3& out, float /*time*/) const {
  out = value_;
  return out;
}

LW6KeyframeHandler::LW6KeyframeHandler(std::unique_ptr<Envelope> x, std::unique_ptr<Envelope> y,
                                       std::unique_ptr<Envelope> z) {
  envelopes_[0] = std::move(x);
  envelopes_[1] = std::move(y);
  envelopes_[2] = std::move(z);
}

void LW6KeyframeHandler::serialize(persistent_store& store, bool writing) {
  KeyframeHandler::serialize(store, writing);
  for (std::unique_ptr<Envelope>& envelope : envelopes_) {
    if (writing) {
      // The record has no way to say "missing": a missing envelope goes as an
      // empty one and reads back as a constant 0, which is what it evaluates to.
      if (envelope) {
        envelope->serialize(store, true);
      } else {
        Envelope empty;
        empty.serialize(store, true);
      }
    } else {
      // Reading always puts in a new envelope, so after a read all three components are non-null,
      // even if the handler had none before. Assigning over the old one frees it.
      auto read = std::make_unique<Envelope>();
      read->serialize(store, false);
      envelope = std::move(read);
    }
  }
}

Vector3& LW6KeyframeHandler::evaluate(Vector3& out, float time) const {
  // A null component gives 0, so a default-constructed handler evaluates to (0, 0, 0).
  out.x = envelopes_[0] ? envelopes_[0]->evaluate(time) : 0.0f;
  out.y = envelopes_[1] ? envelopes_[1]->evaluate(time) : 0.0f;
  out.z = envelopes_[2] ? envelopes_[2]->evaluate(time) : 0.0f;
  return out;
}
