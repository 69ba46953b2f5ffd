#include "persistence/dynamic_factory.h"

#include "core/Errors.h"

namespace dynamic {

namespace {
// Constant-initialised, so it is valid before any factory's constructor runs
// whatever the order of static construction between files.
factory_list_ele* listHead = nullptr;  // not owned: the links live in their factories
}  // namespace

factory_list_ele::factory_list_ele(abstract_factory* f) : next(listHead), factory(f) {
  KRV_ASSERT(f != nullptr);
  listHead = this;
}

factory_list_ele::~factory_list_ele() {
  for (factory_list_ele** link = &listHead; *link; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      return;
    }
  }
}

factory_list_ele* factoryList() { return listHead; }

persistent* create(const char* className) {
  for (const factory_list_ele* e = listHead; e; e = e->next) {
    if (persistent* object = e->factory->create(className)) return object;
  }
  return nullptr;
}

const abstract_factory* findFactory(const std::type_info& type) {
  for (const factory_list_ele* e = listHead; e; e = e->next) {
    if (e->factory->type() == type) return e->factory;
  }
  return nullptr;
}

}  // namespace dynamic
