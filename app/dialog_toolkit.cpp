/*
 * Registers the dialog toolkit's suites with a host and lets failure rules reach its calls.
 * Closing destroys the dialogs before the failure query is cleared.
 */
#include "app/dialog_toolkit.h"

#include <string_view>

#include "host/adm/toolkit.h"

namespace tactline {

void ServeDialogToolkit(host::aegp::Host& host)
{
    for (const host::adm::SuiteName& suite : host::adm::Suites()) {
        host.RegisterSuite(suite.name, suite.version, host::adm::FindSuite(suite.name, suite.version));
    }
    static constexpr std::string_view kCalls[] = {"ADM Dialog Suite.Create", "ADM Item Suite.Create"};
    host.AddFailureNames(kCalls);
    // A call fails whenever ShouldFail returns any value; the value itself is not passed on.
    host::adm::SetFailureQuery(
        [](std::string_view call) { return host::aegp::ShouldFail(call).has_value(); });
}

void CloseDialogToolkit()
{
    host::adm::DestroyAllDialogs();
    host::adm::SetFailureQuery({});
}

}  // namespace tactline
