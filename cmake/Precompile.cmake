# Precompiled headers: nearly every file of ours parses a large share of Qt (and the tests
# GoogleTest) before a line of its own, so each target with several files parses them once.
# ccache caches the files built on them when told to (the build scripts set CCACHE_SLOPPINESS;
# clang must leave the build time out of the header, gcc must hand ccache the preprocessed form).
# Off by default: clang writes the absolute paths of its inputs (the header CMake generates in the
# build folder) into a precompiled header, and a file built on it needs those paths to exist. So
# no object built on one can serve another checkout, and a header served from another checkout's
# build would break the build once that checkout is gone. scripts/build-sanitized uses them when
# ccache is not installed, or when asked (VELMORA_PCH=ON).
option(VELMORA_PCH "Precompile the Qt (and GoogleTest) headers of each target" OFF)

set(VELMORA_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QJsonValue> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <functional> <memory> <optional> <string> <vector>)
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_CORE}
  <QApplication> <QImage> <QLabel> <QPainter> <QPixmap> <QWidget>)
set(VELMORA_PCH_TEST ${VELMORA_PCH_WIDGETS} <QCoreApplication> <QTemporaryDir> <gtest/gtest.h> <gmock/gmock.h>)

# velmora_precompile(<target> CORE|WIDGETS|TEST): the header set of that level for the target.
function(velmora_precompile target level)
  if(NOT VELMORA_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_${level}})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()
