// Root classes of the platform's object model.
//
// `TObject` is the common base; `TComponent` adds an owner. An owned component
// is freed with its owner, as the platform's components are: the owner keeps a
// list of what it owns and deletes it in its destructor.
#pragma once

#include <algorithm>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) : owner_(owner) {
        if (owner_) owner_->owned_.push_back(this);
    }
    ~TComponent() override {
        if (owner_) {
            auto& list = owner_->owned_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        // Free the owned components newest first; each unlinks itself.
        while (!owned_.empty()) delete owned_.back();
    }
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(owned_.size()); }

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
};
