/*
 * Queues score pop-ups for renderScores to draw. Both overloads end in queuePopup and differ only
 * in where the position comes from; it is taken once, so a pop-up does not follow its ball.
 */
#include "Physics/Ball.h"
#include "Qo/Space.h"
#include "Table/Table.h"

#include <cstring>

namespace {

void queuePopup(Qo::DynamicArray<Table::Score3dNode>& popups, const Qo::PureString& text, bool big,
                const Qo::Point3_float& position) {
    Table::Score3dNode popup;
    const int length = text.isNull() || text.getLength() < 0 ? 0 : text.getLength();
    // Longer text is cut to the buffer and no terminator is added, so readers must go by
    // textLength.
    popup.textLength = length < int(sizeof(popup.text)) ? length : int(sizeof(popup.text));
    if (popup.textLength > 0)
        std::memcpy(popup.text, text.getText(), size_t(popup.textLength));
    popup.position = position;
    popup.age = 0;
    popup.big = big;
    popups.add(popup);
}

} // namespace

void Table::addScore3d(const Qo::PureString& text, bool big, const Qo::Matrix_float& at) {
    queuePopup(scorePopups, text, big, Qo::Point3_float(at.getTranslation()));
}

void Table::addScore3d(const Qo::PureString& text, bool big, Physics::Ball& ball) {
    const Qo::Point3_float position =
        ball.node ? Qo::Point3_float(ball.node->currentWorldMatrix().getTranslation()) : ball.position;
    queuePopup(scorePopups, text, big, position);
}
