/*
 * Holds a sample exam page and its script as embedded text, and hands them out by path. The page
 * loads exam.js. On load, the script reads the paper from the URL fragment and asks the client for
 * three items through the message bridge. It submits when the button is pressed, or when the
 * client sends command 20001. examPageFile returns only these two files, each with its content
 * type.
 */
#include "ExamPageFiles.h"

#include <QString>

namespace velmora::standin {

namespace {

// A raw string, so the HTML needs no escaping; its script tag points at exam.js, the other path
// examPageFile serves.
const char* const kPage = R"HTML(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>本地演示试卷</title>
<style>
  body { font-family: "WenQuanYi Micro Hei", sans-serif; margin: 24px 48px; color: #1d2129; }
  h1 { font-size: 22px; }
  .status { color: #4e5969; font-size: 13px; margin-bottom: 16px; }
  .question { margin: 16px 0; padding: 12px 16px; background: #f2f3f5; border-radius: 6px; }
  .done { font-size: 20px; color: #165dff; margin-top: 32px; }
  button { background: #165dff; color: white; border: 0; border-radius: 4px; padding: 8px 28px; font-size: 15px; }
</style>
<script src="exam.js"></script>
</head>
<body>
<h1 id="title">正在获取考试信息…</h1>
<div class="status" id="status">正在连接客户端…</div>
<div id="questions"></div>
<button id="submit" onclick="sampleExam.submit(false)">交卷</button>
<div class="done" id="done"></div>
</body>
</html>
)HTML";

// Each request gets its own requestId, with a callback kept in pending. onClientMessage looks the
// id up, removes it and calls the callback with reply.data, so a reply with an unknown id is
// dropped. When the bridge is absent, post says so on the page and the callbacks stay pending.
// submit acts once: a later call, forced or not, returns at once. A forced submit sends 10007, the
// button sends 10005. The fragment #/quize/123/1 leaves route as 123/1.
const char* const kScript = R"JS(// The sample exam page's side of the bridge: requests go out through
// window.webkit.messageHandlers.clienPostMessage, answers come back through onClientMessage, the
// client's own commands through CallJsCCmd.
var sampleExam = (function () {
    var state = { route: '', hasToken: false, clientType: '', exam: null, submitted: false, forced: false };
    var pending = {};
    var counter = 0;

    function post(body) {
        if (!window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.clienPostMessage) {
            document.getElementById('status').textContent = '请在考试客户端中打开本页';
            return false;
        }
        window.webkit.messageHandlers.clienPostMessage.postMessage(body);
        return true;
    }

    function request(code, done) {
        var requestId = 'sample-' + (++counter);
        pending[requestId] = done;
        post({ code: code, requestId: requestId });
    }

    function showQuestions() {
        var questions = ['1 + 1 = ?', '中国的首都是哪座城市？', '一年有几个季节？'];
        var choices = [['1', '2', '3'], ['北京', '上海', '广州'], ['二', '四', '六']];
        var html = '';
        questions.forEach(function (text, i) {
            html += '<div class="question"><div>' + (i + 1) + '. ' + text + '</div>';
            choices[i].forEach(function (choice, j) {
                html += '<label><input type="radio" name="q' + i + '" value="' + j + '"> ' + choice + '</label> ';
            });
            html += '</div>';
        });
        document.getElementById('questions').innerHTML = html;
    }

    function refreshStatus() {
        var parts = [];
        parts.push(state.hasToken ? '已取得登录凭证' : '未取得登录凭证');
        if (state.clientType)
            parts.push('客户端：' + state.clientType);
        parts.push('试卷：' + state.route);
        document.getElementById('status').textContent = parts.join(' · ');
    }

    function start() {
        state.route = (location.hash || '').replace(/^#\/quize\//, '');
        showQuestions();
        request(10001, function (data) { state.hasToken = !!(data && data.logintoken); refreshStatus(); });
        request(10002, function (data) { state.clientType = data ? data.clienttype : ''; refreshStatus(); });
        request(10003, function (data) {
            state.exam = data;
            document.getElementById('title').textContent = data && data.title ? data.title : '考试';
            refreshStatus();
        });
    }

    function submit(forced) {
        if (state.submitted)
            return;
        state.submitted = true;
        state.forced = forced;
        document.getElementById('submit').disabled = true;
        document.getElementById('done').textContent = forced ? '监考老师已将您的试卷收回' : '试卷已提交';
        request(forced ? 10007 : 10005, null);
    }

    window.onClientMessage = function (text) {
        var reply = JSON.parse(text);
        var done = pending[reply.requestId];
        delete pending[reply.requestId];
        if (done)
            done(reply.data);
        return 'ok';
    };

    window.CallJsCCmd = function (text) {
        var command = JSON.parse(text);
        if (command.code === 20001)
            submit(true);
        return 'ok';
    };

    document.addEventListener('DOMContentLoaded', start);
    return { state: state, submit: submit };
})();
)JS";

}  // namespace

// Matches exact names with no leading slash, since the gateway strips slashes before calling. Any
// other path yields nullopt, so routing continues.
std::optional<ExamPageFile> examPageFile(const QString& path)
{
    if (path == QLatin1String("client.html"))
        return ExamPageFile{QByteArray(kPage), "text/html; charset=utf-8"};
    if (path == QLatin1String("exam.js"))
        return ExamPageFile{QByteArray(kScript), "text/javascript; charset=utf-8"};
    return std::nullopt;
}

}  // namespace velmora::standin
