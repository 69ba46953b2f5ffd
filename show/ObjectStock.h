#pragma once
// A name-keyed dictionary that owns loaded resources. Names are compared byte
// by byte, case-sensitively. No reference counts: an object lives from its
// add to its release.

#include <map>
#include <memory>
#include <string>

namespace krv {

template <typename T>
class ObjectStock {
 public:
  ObjectStock() = default;
  virtual ~ObjectStock() = default;
  ObjectStock(const ObjectStock&) = delete;
  ObjectStock& operator=(const ObjectStock&) = delete;

  // Destroys the object of that name and forgets the name; an absent name
  // does nothing.
  virtual void release(const std::string& name) { objects_.erase(name); }
  // The object, or null when the name is absent.
  virtual T* get(const std::string& name) const {
    const auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  // Takes ownership. When the name is already present the stock keeps the
  // object it has and destroys the new one; the result is the kept object.
  virtual T* add(const std::string& name, T* object) {
    std::unique_ptr<T> owned(object);
    auto [it, inserted] = objects_.try_emplace(name, nullptr);
    if (inserted) it->second = std::move(owned);
    return it->second.get();
  }

  size_t size() const { return objects_.size(); }
  // Calls `visit(name, object)` for every object, in name order.
  template <typename F>
  void forEach(F&& visit) const {
    for (const auto& [name, object] : objects_) visit(name, *object);
  }
  // Destroys everything (process exit, tests).
  void clear() { objects_.clear(); }

 private:
  std::map<std::string, std::unique_ptr<T>> objects_;
};

}  // namespace krv
