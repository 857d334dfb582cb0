#include "app/engineflags.h"
#include "app/session.h"
#include "flow/handlers.h"

#include <QApplication>

namespace quelbrin {

namespace {

// Until the page flow is part of the program, every control event reaches a handler doing nothing.
class IdleFlow : public FlowHandlers {
public:
    void onPageLoaded() override {}
    void onBothUnratedClicked() override {}
    void onBuyerRatedClicked() override {}
    void onRatingManagerClicked() override {}
    void onKeepAliveTick() override {}
    void onDaysLeftTick() override {}
    void onListDoubleClicked(ListId) override {}
    void onListRightButtonPressed(ListId) override {}
    void onListHeaderClicked(ListId, int) override {}
};

std::unique_ptr<FlowHandlers> makeProgramFlow(const ShellParts&) {
    return std::make_unique<IdleFlow>();
}

} // namespace

int runProgram(char* programName) {
    appendOwnEngineFlags();
    // Qt's own arguments are not read either: the program takes no command line.
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    Session session(makeProgramFlow);
    return QApplication::exec();
}

} // namespace quelbrin
