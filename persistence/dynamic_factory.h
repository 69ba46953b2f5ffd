#pragma once
// The class factory of the persistence layer: a process-wide singly linked
// list of factories, one per storable class, each knowing the stored class
// name of its class ("class Scene", "struct TransformNode::RotationControler").
// A stored record names its class; reading walks the list from the head and
// takes the first factory that makes an object of that name.
//
// A factory is registered for as long as it lives. The engine's stored
// classes are registered together by registerPersistentClasses()
// (scene/PersistentClasses.h), which a program calls before it reads or
// writes a scene file; a static factory object in a class's own .cpp file
// would be left out of a static link that never names the class. Classes of
// a test or a tool may register with one line at namespace scope:
//   KRV_PERSISTENT_CLASS(TestMesh, "class TestMesh");
// The name is stored byte for byte, so it must be written exactly as the
// scene files expect it.

#include <cstring>
#include <typeinfo>

class persistent;

namespace dynamic {

// Makes objects of one class from its stored class name.
class abstract_factory {
 public:
  // A new default-constructed object when `className` is exactly this
  // factory's name (byte comparison, case-sensitive), otherwise null.
  virtual persistent* create(const char* className) const = 0;

  // The stored class name, e.g. "class Scene".
  const char* className() const { return className_; }
  // The C++ class this factory makes; writing uses it to find the stored
  // name of an object's class.
  const std::type_info& type() const { return *type_; }

 protected:
  abstract_factory(const char* className, const std::type_info& type)
      : className_(className), type_(&type) {}
  // Not virtual: factories are never deleted through this base.
  ~abstract_factory() = default;
  abstract_factory(const abstract_factory&) = delete;
  abstract_factory& operator=(const abstract_factory&) = delete;

 private:
  const char* className_;        // not owned: a string literal
  const std::type_info* type_;   // not owned: the runtime's
};

// One link of the process-wide factory list. Construction pushes it at the
// head of the list, destruction unlinks it.
struct factory_list_ele {
  factory_list_ele* next;      // not owned: the next link, null at the tail
  abstract_factory* factory;   // not owned: the factory this link belongs to

  explicit factory_list_ele(abstract_factory* f);
  ~factory_list_ele();
  factory_list_ele(const factory_list_ele&) = delete;
  factory_list_ele& operator=(const factory_list_ele&) = delete;
};

// The head of the factory list (null when empty).
factory_list_ele* factoryList();

// The concrete factory of class T, registered for as long as it lives.
template <class T>
class factory final : public abstract_factory {
 public:
  explicit factory(const char* className) : abstract_factory(className, typeid(T)), ele_(this) {}

  persistent* create(const char* name) const override {
    return std::strcmp(name, className()) == 0 ? new T() : nullptr;
  }

 private:
  factory_list_ele ele_;
};

// Walks the list from the head and returns the first object made, or null
// when no factory knows the name. The caller owns the result.
persistent* create(const char* className);

// The factory registered for the dynamic class `type`, or null.
const abstract_factory* findFactory(const std::type_info& type);

}  // namespace dynamic

#define KRV_PERSISTENT_CONCAT2(a, b) a##b
#define KRV_PERSISTENT_CONCAT(a, b) KRV_PERSISTENT_CONCAT2(a, b)
// Registers the storable class `Type` under its stored class name. Use at
// namespace scope in the class's .cpp file (the factory is a static object,
// constructed before main and unregistered at exit).
#define KRV_PERSISTENT_CLASS(Type, storedName)                                       \
  static ::dynamic::factory<Type> KRV_PERSISTENT_CONCAT(krvPersistentFactory_, __LINE__)( \
      storedName)
