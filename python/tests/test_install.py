"""`cmake --install` puts the module where Debian's python3 finds what is installed by hand."""

import subprocess
import sys

from conftest import BUILD, FIXTURES


def test_import_after_cmake_install(tmp_path):
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(tmp_path)], check=True,
                   capture_output=True)
    packages = tmp_path / "lib" / f"python{sys.version_info.major}.{sys.version_info.minor}" / "dist-packages"
    assert (packages / "tavi" / "__init__.pyi").is_file()
    done = subprocess.run([sys.executable, "-c", "import sys, tavi; print(tavi.__file__, tavi.read(sys.argv[1]).points)",
                           str(FIXTURES / "PLAIN.FLS")], capture_output=True, text=True,
                          env={"PYTHONPATH": str(packages)})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [str(packages / "tavi" / "__init__.py"), "5"]
