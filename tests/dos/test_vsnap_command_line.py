"""VSNAP's command line under DOS: exact output bytes and exit codes.

The program runs from C:\\WORK, a subdirectory, so that the current
directory is not the root.  Only courses of the command line itself are
checked here: the help, bad options, and the actions that need an
installed copy when there is none.
"""
import unittest

from tests.dos.pctest import PCTestCase, sjis
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

BANNER = sjis("*                      Torvanelworks VSNAP Ver 0.6\n\n")
NOT_RESIDENT = sjis("\a* VSNAP は常駐していません。\n")
HELP = sjis(
    "* 本プログラムは、コマンドラインから常駐し、Shift+PrintScreen キーにより、\n"
    "* ＶＧＡグラフィック画面をＢＭＰファイルにキャプチャするものです。\n"
    "* 出力ファイル名は VSNAPxx.BMP 。xx はファイル通し番号で、\n"
    "* 初期値００から、ファイル作成毎にインクリメントされます。（９９まで）\n"
    "* 尚、Windows のＤＯＳ窓では、正常なキャプチャは出来ません。\n"
    "* \n"
    "* 起動オプション \n"
    "* /P     コマンドラインから画面をピクチャ \n"
    "* /L     常駐部を移動しない \n"
    "* /E     ＥＭＳを使用しない \n"
    "* /C     致命的エラー発生時でも画面をキャプチャ \n"
    "* /A     現在常駐している VSNAP の状態を表示 /N,/F と併用可 \n"
    "* /Nxx   書き込みファイル番号を nn に設定   def:00 \n"
    "* /Fname 書き込みファイルパスを name に設定('\\'で終端)def:ｶﾚﾝﾄ \n"
    "* /S     VSNAP の機能を一時停止 \n"
    "* /K     VSNAP の機能を回復 \n"
    "* /R     VSNAP の常駐を解除 \n"
    "* /H /?  これを表示 \n")

PATH_77 = "C:\\" + "P" * 74
PATH_78 = PATH_77 + "Q"


def bad_option(argument):
    return sjis("\a* Error - <%s> オプションが不当です。\n" % argument)


class CommandLine(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_help_bad_options_and_actions_without_a_copy(self):
        cases = [
            ("/?", HELP),
            ("-h", HELP),
            ("/A /?", HELP),
            ("/AS", bad_option("/AS") + HELP),
            ("/N5x", bad_option("/N5x") + HELP),
            ("/A /F" + PATH_78, bad_option("/F" + PATH_78) + HELP),
            ("/A /F" + PATH_77, NOT_RESIDENT),
            ("-a;comment", NOT_RESIDENT),
            ("/S", NOT_RESIDENT),
            ("/K /N7", NOT_RESIDENT),
            ("/R /F", NOT_RESIDENT),
        ]
        box = self.pc()
        box.add_program("VSNAP.EXE", "WORK")
        result = box.run(["VSNAP " + tail for tail, _ in cases], setup=["cd WORK"])
        for i, (tail, expected) in enumerate(cases):
            with self.subTest(tail=tail):
                self.assertEqual(result.outputs[i], BANNER + expected)
                self.assertEqual(result.codes[i], 2)


if __name__ == "__main__":
    unittest.main()
