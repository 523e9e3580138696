// Automation event: platform stand-in (layer: platform stand-in). A source
// raises an event to every subscriber in the order they subscribed, as a
// connection point delivers it. Header only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace automation {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns a cookie for Unsubscribe.
  long Subscribe(Handler handler) {
    handlers_.emplace_back(++last_cookie_, std::move(handler));
    return last_cookie_;
  }
  void Unsubscribe(long cookie) {
    std::erase_if(handlers_, [cookie](const auto& h) { return h.first == cookie; });
  }
  // Calls the subscribers of the moment; a subscriber may unsubscribe.
  void Raise(Args... args) const {
    auto copy = handlers_;
    for (auto& h : copy) h.second(args...);
  }
  std::size_t SubscriberCount() const noexcept { return handlers_.size(); }

 private:
  std::vector<std::pair<long, Handler>> handlers_;
  long last_cookie_ = 0;
};

}  // namespace automation
