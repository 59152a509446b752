#!/usr/bin/python3
# (Debian's own Python, where python3-gi and python3-pyqt5 install)
# A one-line Qt 5 entry for the typing tests: prints its text on Return and
# ends.   qt5_entry.py TITLE
import sys

from PyQt5.QtWidgets import QApplication, QLineEdit

app = QApplication(sys.argv)
edit = QLineEdit()
edit.setWindowTitle(sys.argv[1] if len(sys.argv) > 1 else "Quenvale Qt 5 entry")
edit.resize(500, 40)


def returned():
    sys.stdout.write(edit.text() + "\n")
    sys.stdout.flush()
    app.quit()


edit.returnPressed.connect(returned)
edit.show()
sys.exit(app.exec_())
