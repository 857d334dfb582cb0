// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/activity.h"

#include "flow/flowstate.h"

namespace quelbrin {

// A kind counts as acting if either the flow on screen marks it or an owner holds it; guarding has
// no flow flag, so only a held Acting makes it count.
Doing Activity::now() const {
    if (shown_.ratingBatch.running || holds(Doing::rating))
        return Doing::rating;
    if (shown_.collectionRunning || holds(Doing::collecting))
        return Doing::collecting;
    if (shown_.pickingUpIdentity || holds(Doing::readingIdentity))
        return Doing::readingIdentity;
    if (holds(Doing::guarding))
        return Doing::guarding;
    return Doing::nothing;
}

// A count rather than a flag, so owners of the same kind can overlap: with two held, destroying
// one leaves the count at 1 and holds() still true.
Activity::Acting::Acting(Activity& activity, Doing what) : activity_(activity), what_(what) {
    ++activity_.held_[static_cast<std::size_t>(what_)];
}

Activity::Acting::~Acting() {
    --activity_.held_[static_cast<std::size_t>(what_)];
}

const char* switchRefusedText(Doing doing) {
    switch (doing) {
    case Doing::rating:
        return "正在批量评价，完成或停止后再切换店铺";
    case Doing::collecting:
        return "正在获取订单，完成后再切换店铺";
    case Doing::readingIdentity:
        return "正在读取店铺身份，请稍候再切换店铺";
    case Doing::guarding:
        return "正在临期自动好评，完成后再切换店铺";
    case Doing::nothing:
        break;
    }
    return nullptr;
}

} // namespace quelbrin
