#pragma once

#include <any>
#include <map>
#include <memory>
#include <typeindex>

namespace jex_studio {

// Holds at most one managed value per type for the rest of the process's life. Values are only
// added during start-up; commands read them afterwards, so lookups need no lock.
class StateRegistry {
  public:
    // Returns false, and keeps the value it already has, when a value of this type is registered.
    template <typename T>
    bool manage(std::shared_ptr<T> value) {
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    template <typename T>
    T* find() const {
        auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(it->second).get();
    }

  private:
    std::map<std::type_index, std::any> values_;
};

}  // namespace jex_studio
