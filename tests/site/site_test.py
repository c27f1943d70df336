#!/usr/bin/python3
"""The web gallery of `tapestra-cli site` in real clients: --browser opens it in headless
Chromium (every image loads, no console error, the search filters, sorting and the keys work,
a piece page shows its picture and zooms); --validate checks every page with tidy. Exits 77
(skipped) with a message when the client is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

CLI = sys.argv[1]
MODE = sys.argv[2]
SKIP = 77


def sauce(title, author, group, date, columns=80, comments=()):
    def field(text, size):
        return text.encode("cp437").ljust(size, b" ")[:size]
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) +
              date.encode() + b"\0\0\0\0" + b"\x01\x01" + bytes([columns & 255, columns >> 8]) +
              b"\0" * 6 + bytes([len(comments)]) + b"\0" + b"\0" * 22)
    block = b""
    if comments:
        block = b"COMNT" + b"".join(field(c, 64) for c in comments)
    return b"\x1a" + block + record


def art(colour, text):
    return b"\x1b[0;1;%dm" % colour + text + b"\x1b[0m\r\n" + b"\xdb" * 40 + b"\r\n"


def make_inputs(root):
    """Three files with records (one with an awkward name), a pack with two members and one
    refused member (a name with ..)."""
    src = os.path.join(root, "in")
    os.makedirs(os.path.join(src, "sub"))
    files = {
        "dragon.ans": art(31, b"Dragon") + sauce("Red Dragon", "Ada", "Fire Group", "19960501",
                                                  comments=("drawn <live> & loud",)),
        "sub/ocean & sky.ans": art(34, b"Ocean") + sauce("Blue Ocean", "Brin", "Water", "19941224"),
        "zebra.ans": art(37, b"Zebra") + sauce("Zebra Lines", "Cleo", "Stripes", "20010101"),
    }
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    with zipfile.ZipFile(os.path.join(src, "pack.zip"), "w") as z:
        z.writestr("forest.ans", art(32, b"Forest") + sauce("Green Forest", "Dov", "Trees",
                                                           "19990909"))
        z.writestr("desert.ans", art(33, b"Desert"))
        z.writestr("../escape.ans", art(35, b"no"))
    return src


def build(root, extra=()):
    out = os.path.join(root, "site")
    r = subprocess.run([CLI, "site", make_inputs(root), "--out", out, *extra],
                       capture_output=True, text=True)
    # The refused member fails the run, and its tile says why.
    assert r.returncode == 1, (r.returncode, r.stderr)
    assert "escape.ans" in r.stderr, r.stderr
    assert "6 pieces, 1 failed" in r.stderr, r.stderr
    return out


def pages(out):
    for folder, _, names in os.walk(out):
        for n in names:
            if n.endswith(".html"):
                yield os.path.join(folder, n)


def validate(root):
    tidy = shutil.which("tidy")
    if not tidy:
        print("tidy is not installed: the validation of the pages is skipped")
        return SKIP
    out = build(root)
    failures = 0
    for page in sorted(pages(out)):
        # -e: errors and warnings only; exit 0 clean, 1 warnings, 2 errors.
        r = subprocess.run([tidy, "-q", "-e", "--drop-empty-elements", "no", page],
                           capture_output=True, text=True)
        # tidy 5.6 predates the standard's loading="lazy".
        findings = [line for line in r.stderr.splitlines()
                    if line.strip() and 'proprietary attribute "loading"' not in line]
        if findings:
            failures += 1
            print(f"{os.path.relpath(page, out)}:\n" + "\n".join(findings))
    print(f"{failures} of {len(list(pages(out)))} pages with findings")
    return 1 if failures else 0


def browser(root):
    try:
        from selenium import webdriver
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        print("python3-selenium is not installed: the browser test is skipped")
        return SKIP
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        print("chromium or chromium-driver is not installed: the browser test is skipped")
        return SKIP
    out = build(root, ["--record"])
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for a in ("--headless", "--disable-gpu", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--no-first-run",
              "--user-data-dir=" + os.path.join(root, "profile"), "--window-size=1200,900"):
        options.add_argument(a)
    if os.getuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    from selenium.webdriver.chrome.service import Service
    service = Service(executable_path=driver_path)
    driver = webdriver.Chrome(service=service, options=options)
    try:
        return check_pages(driver, out, By, Keys)
    finally:
        driver.quit()


def check_pages(driver, out, By, Keys):
    errors = []

    def expect(ok, what):
        if not ok:
            errors.append(what)

    def console_errors():
        return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]

    def images_loaded():
        # Lazy images load once scrolled to.
        return driver.execute_script("""
            var imgs = Array.prototype.slice.call(document.images);
            imgs.forEach(function (i) { i.loading = 'eager'; });
            return imgs.filter(function (i) { return !(i.complete && i.naturalWidth > 0); })
                       .map(function (i) { return i.src; });""")

    def wait_images():
        import time
        for _ in range(50):
            missing = images_loaded()
            if not missing:
                return []
            time.sleep(0.1)
        return missing

    def shown_titles():
        return [t.text for t in driver.find_elements(By.CSS_SELECTOR, ".tile .title")
                if t.is_displayed()]

    driver.get("file://" + os.path.join(out, "index.html"))
    expect(not wait_images(), f"images not loaded: {images_loaded()}")
    tiles = driver.find_elements(By.CSS_SELECTOR, ".tile")
    expect(len(tiles) == 6, f"{len(tiles)} tiles, not 6")
    expect(all(i.get_attribute("alt") for i in driver.find_elements(By.TAG_NAME, "img")),
           "an image without alt text")
    groups = [h.text for h in driver.find_elements(By.CSS_SELECTOR, ".group h2")]
    expect(groups == ["pack.zip"], f"groups {groups}")
    pack_titles = [t.text for t in driver.find_elements(By.CSS_SELECTOR, ".group:last-child .title")]
    expect(sorted(pack_titles) == ["Green Forest", "desert.ans", "escape.ans"],
           f"pack members {pack_titles}")
    missing = driver.find_elements(By.CSS_SELECTOR, ".tile .missing")
    expect(len(missing) == 1 and "leads out of its folder" in missing[0].text,
           "the refused member's tile says why")

    search = driver.find_element(By.ID, "search")
    for typed, expected in (("ocean", ["Blue Ocean"]), ("cleo", ["Zebra Lines"]),
                            ("fire", ["Red Dragon"]), ("desert", ["desert.ans"]),
                            ("nothing-like-it", [])):
        search.clear()
        search.send_keys(typed)
        expect(shown_titles() == expected, f"search {typed!r} shows {shown_titles()}")
    expect(driver.find_element(By.ID, "count").text == "0 pieces", "the count after a search")
    search.clear()
    search.send_keys(" ")
    search.send_keys(Keys.BACKSPACE)
    expect(len(shown_titles()) == 6, "clearing the search shows every tile")

    from selenium.webdriver.support.ui import Select
    sort = Select(driver.find_element(By.ID, "sort"))
    sort.select_by_value("date")
    first_group = [t.text for t in driver.find_elements(By.CSS_SELECTOR, ".group:first-child .title")]
    expect(first_group == ["Blue Ocean", "Red Dragon", "Zebra Lines"], f"by date {first_group}")
    sort.select_by_value("author")
    first_group = [t.text for t in driver.find_elements(By.CSS_SELECTOR, ".group:first-child .title")]
    expect(first_group == ["Red Dragon", "Blue Ocean", "Zebra Lines"], f"by author {first_group}")

    # The keyboard: "/" to the search, down to the first tile, right to the next, Enter opens.
    body = driver.find_element(By.TAG_NAME, "body")
    body.send_keys("/")
    expect(driver.switch_to.active_element == search, "/ focuses the search field")
    search.send_keys(Keys.ARROW_DOWN)
    first = driver.switch_to.active_element
    expect(first.get_attribute("href", ) and "dragon" in first.get_attribute("href"),
           f"down goes to the first tile, not {first.get_attribute('outerHTML')[:80]}")
    first.send_keys(Keys.ARROW_RIGHT)
    second = driver.switch_to.active_element
    expect("ocean" in (second.get_attribute("href") or ""), "right goes to the next tile")
    second.send_keys(Keys.ENTER)
    expect(driver.title.startswith("Blue Ocean"), f"Enter opens the piece, not {driver.title}")
    expect(not wait_images(), f"the piece's images not loaded: {images_loaded()}")

    picture = driver.find_element(By.ID, "picture")
    natural = driver.execute_script("return [arguments[0].naturalWidth, arguments[0].naturalHeight]",
                                    picture)
    expect(natural == [640, 32], f"the picture is {natural}")
    driver.find_element(By.CSS_SELECTOR, ".zoom button[data-scale='2']").click()
    expect(picture.size["width"] == 1280, f"2x makes it {picture.size['width']} wide")
    body = driver.find_element(By.TAG_NAME, "body")
    body.send_keys("1")
    expect(picture.size["width"] == 640, "the key 1 zooms back")
    text = driver.find_element(By.TAG_NAME, "main").text
    for field in ("Blue Ocean", "Brin", "Water", "1994-12-24"):
        expect(field in text, f"{field} not on the piece page")
    expect(any("build-up" in i.get_attribute("alt") or "modem" in i.get_attribute("alt")
               for i in driver.find_elements(By.TAG_NAME, "img")), "no build-up animation")
    for link in driver.find_elements(By.CSS_SELECTOR, "main p a"):
        href = link.get_attribute("href")
        path = href[len("file://"):] if href.startswith("file://") else ""
        from urllib.parse import unquote
        expect(os.path.isfile(unquote(path)), f"the link {href} leads nowhere")

    driver.get("file://" + os.path.join(out, "art", "dragon.html"))
    text = driver.find_element(By.TAG_NAME, "main").text
    expect("drawn <live> & loud" in text, "the comment line")
    expect(not console_errors(), f"console errors: {console_errors()}")
    for e in errors:
        print("FAIL:", e)
    print(f"{len(errors)} failures")
    return 1 if errors else 0


def main():
    root = tempfile.mkdtemp(prefix="tapestra_site_")
    try:
        return validate(root) if MODE == "--validate" else browser(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


sys.exit(main())
