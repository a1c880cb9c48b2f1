#pragma once
// Qt's own texts (the standard buttons OK, Cancel, Yes, No, the file dialogs) in Chinese,
// from the translations the system's Qt ships, so that no box mixes English and Chinese.

class QCoreApplication;

namespace QtChinese {
// Loads qtbase_zh_CN into the application; false when the file is not installed.
bool install(QCoreApplication *app);
}
