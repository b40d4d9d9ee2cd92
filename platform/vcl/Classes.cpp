#include "platform/vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    // Each child takes itself out of the list as it goes, so take the last one every time.
    while (!components_.empty()) delete components_.back();
}

void TComponent::ForgetComponents() {
    for (TComponent* child : components_) child->owner_ = nullptr;
    components_.clear();
}

void TComponent::Remove(TComponent* child) {
    const auto it = std::find(components_.rbegin(), components_.rend(), child);
    if (it != components_.rend()) components_.erase(std::next(it).base());
}
