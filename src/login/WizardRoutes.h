#pragma once

#include <QString>

namespace velmora {

struct ExamBaseModel;
struct ExamBasePapersModel;

// The device-check wizard's decisions, apart from its pages: which page the exam's settings and the
// joined paper lead to.
namespace wizard {

enum class StartStep { Speaker, Camera, Notice };
enum class AfterJoin { Pledge, FaceStep };
enum class FaceStep { Face, HandOver };

// Device tests first unless the exam turns them off; with only face verification on, the camera test
// alone. A missing or unknown flag keeps every test.
StartStep startStep(const ExamBaseModel& exam);
// The notice of the last formal paper that has one; empty when none has.
QString noticeText(const ExamBaseModel& exam);
// A mock paper always shows the pledge; a formal one only when the exam asks for a pledge and has
// its text.
AfterJoin afterJoin(const ExamBaseModel& exam, const ExamBasePapersModel& paper);
// The face page only when face verification is on and not yet passed.
FaceStep faceStep(const ExamBaseModel& exam);
// The face page's state: "0" when the face was already passed, else "1".
QString faceState(const ExamBaseModel& exam);

}  // namespace wizard
}  // namespace velmora
