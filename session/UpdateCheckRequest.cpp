/*
 * Builds the update check command as compact JSON. The client's MD5, MAC address and version come
 * from the request, CommandType and the start-up file name come from the protocol constants, and
 * the answer-only members are sent empty or as 0.
 */
#include "session/UpdateCheckRequest.h"

#include "platform/CompactJson.h"
#include "session/Protocol.h"

#include <json/value.h>

namespace session {

QByteArray UpdateCheckRequest::toJson() const
{
    Json::Value command(Json::objectValue);
    command["ClientMD5"] = clientMd5.toStdString();
    command["CommandType"] = protocol::kUpdateCheck;
    command["JsonData"] = "";
    command["LowestVersion"] = 0;
    command["MacAddress"] = macAddress.toStdString();
    command["StartUpFileName"] = protocol::kStartUpFileName;
    command["UpdateDate"] = "";
    command["UpdateLog"] = "";
    command["UpdateUrl"] = "";
    command["Version"] = version.toStdString();
    return platform::CompactJson::write(command);
}

} // namespace session
