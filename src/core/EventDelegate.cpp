/*
 * Updates and then draws the UI on each update event and passes it close requests, answering true
 * without a UI; a yktypes::exception from either goes to reportFatalException().
 */
#include <vorn/EventDelegate.h>

#include <vorn/FatalReport.h>
#include <vorn/UI.h>
#include <yktypes/exceptions.h>

VornTarvoEventDelegate eventDelegate;

bool VornTarvoEventDelegate::onUpdate(float timeDelta)
{
    try {
        if (ui) {
            ui->update(timeDelta);
            ui->draw();
        }
    } catch (const yktypes::exception& e) {
        reportFatalException(e);
    }
    return true;
}

bool VornTarvoEventDelegate::onQuit(bool canCancel)
{
    try {
        return ui ? ui->onWindowClose(canCancel) : true;
    } catch (const yktypes::exception& e) {
        reportFatalException(e);
    }
}
