/*
 * Runs a table test of ChannelCommand::fromText. It checks which frames are read at all, how cmd,
 * senderRole and params are taken as text, and which commands permitted() allows by sender role. A
 * frame is read only when it is JSON with method "p2p" and an object under "playload". The whole
 * parsed object is kept in frame.
 */
#include "network/messaging/ChannelCommand.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(ChannelCommand, ReadOnceWithOneRoleRule)
{
    struct Row {
        const char* what;
        const char* frame;
        bool read;
        const char* cmd;
        const char* role;
        const char* params;
        bool permitted;
    };
    // Numbers in senderRole and params come out as their text, for example 3.5 as "3.5". A cmd
    // that is not text yields an empty cmd. Role "3" is permitted, "online" is permitted from any
    // role, and roles "0", "1", 3.5 or a missing role are not.
    const Row rows[] = {
        {"invigilator", R"({"method":"p2p","senderRole":"3","senderId":"i","playload":{"cmd":"forceover","params":"900"}})",
         true, "forceover", "3", "900", true},
        {"role and params as numbers", R"({"method":"p2p","senderRole":3,"playload":{"cmd":"linkmic","params":900}})",
         true, "linkmic", "3", "900", true},
        {"examinee role", R"({"method":"p2p","senderRole":"0","playload":{"cmd":"reanswer"}})", true, "reanswer", "0", "",
         false},
        {"phone role", R"({"method":"p2p","senderRole":"1","playload":{"cmd":"linkmic","params":"900"}})", true,
         "linkmic", "1", "900", false},
        {"no role", R"({"method":"p2p","playload":{"cmd":"skipface"}})", true, "skipface", "", "", false},
        {"role 3.5", R"({"method":"p2p","senderRole":3.5,"playload":{"cmd":"notify"}})", true, "notify", "3.5", "", false},
        {"anyone's presence", R"({"method":"p2p","senderRole":"1","playload":{"cmd":"online"}})", true, "online", "1", "",
         true},
        {"command not text", R"({"method":"p2p","senderRole":"3","playload":{"cmd":5}})", true, "", "3", "", true},
        {"not p2p", R"({"method":"chat","senderRole":"3","playload":{"cmd":"forceover"}})", false, "", "", "", false},
        {"payload not an object", R"({"method":"p2p","senderRole":"3","playload":"forceover"})", false, "", "", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto command = ChannelCommand::fromText(QString::fromUtf8(row.frame));
        ASSERT_EQ(command.has_value(), row.read);
        if (!command)
            continue;
        EXPECT_EQ(command->cmd, QString::fromUtf8(row.cmd));
        EXPECT_EQ(command->senderRole, QString::fromUtf8(row.role));
        EXPECT_EQ(command->params, QString::fromUtf8(row.params));
        EXPECT_EQ(command->permitted(), row.permitted);
        // The command keeps the complete parsed object, not only the fields it picked out.
        EXPECT_EQ(command->frame, QJsonDocument::fromJson(row.frame).object());
    }
    // Text that is not JSON gives no command at all.
    EXPECT_FALSE(ChannelCommand::fromText(QStringLiteral("not json")));
}

}  // namespace
