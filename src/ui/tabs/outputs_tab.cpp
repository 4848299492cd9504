// The Outputs tab: the list of output lines and their count, a view over the
// core's list.

#include <QLabel>
#include <QListView>

#include "ui/form1.h"
#include "ui/list_models.h"
#include "ui/window_widgets.h"

namespace norvala {

void Form1::BuildOutputsTab(QWidget* page) {
  ui_.List2Model = new OutputsModel(core_, this);
  // The list ends above the count, so that the count never covers a line.
  ui_.List2 = MakeList(page, ui_.List2Model, Twips(120, 480, 10935, 4680));
  ui_.List2->setObjectName(QStringLiteral("List2"));
  ui_.List2->setItemDelegate(
      new WidestLineDelegate([model = ui_.List2Model] { return model->WidestLine(); }, ui_.List2));
  // The count of output lines, under the list's lower right corner.
  ui_.Label8 = MakeLabel(page, QString(), Twips(9840, 5280, 615, 255), Qt::AlignRight);
  ui_.Label8->setObjectName(QStringLiteral("Label8"));
  ui_.Label8->raise();
}

}  // namespace norvala
