#include "native/native_runtime/frame/start_failure.h"

namespace native_runtime {

QString start_failure_text(const std::filesystem::path& database, const std::string& cause,
                           bool restore_point) {
    QString text = restore_point ? QStringLiteral(
                                       "Рабочая база данных не открылась. Доступно ручное "
                                       "восстановление предыдущей версии.")
                                 : QStringLiteral("Рабочая база данных не открылась.");
    text += QStringLiteral("\nФайл: ") + QString::fromStdString(database.string());
    if (!cause.empty()) text += QStringLiteral("\nПричина: ") + QString::fromStdString(cause);
    text += restore_point ? QStringLiteral(
                                "\nВосстановите предыдущую версию и базу из сохранённой точки "
                                "на экране обновления.")
                          : QStringLiteral(
                                "\nТочки восстановления нет. Файл оставлен без изменений: "
                                "закройте станцию, сохраните копию файла и обратитесь к "
                                "администратору.");
    return text;
}

}  // namespace native_runtime
