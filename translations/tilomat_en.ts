<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>%1 File</translation>
    </message>
</context>
<context>
    <name>Text</name>
    <message>
        <source>Сохранение плитки...</source>
        <translation>Saving the tile...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Не удалось открыть файл...</source>
        <translation>Cannot open the file...</translation>
    </message>
    <message>
        <source>Ширина:  %d,  высота:  %d</source>
        <translation>Width:  %d,  height:  %d</translation>
    </message>
    <message>
        <source>16 бит</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>альфа</source>
        <translation>alpha</translation>
    </message>
    <message>
        <source>Отсутствует...</source>
        <translation>None...</translation>
    </message>
    <message>
        <source>Файлы BMP, AVI</source>
        <translation>BMP, AVI files</translation>
    </message>
    <message>
        <source>Изображения</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Все файлы</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Файлы BMP</source>
        <translation>BMP files</translation>
    </message>
    <message>
        <source>Файлы PNG</source>
        <translation>PNG files</translation>
    </message>
    <message>
        <source>Просмотр...</source>
        <translation>View...</translation>
    </message>
    <message>
        <source>Выбрать...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>как у источника</source>
        <translation>as the source</translation>
    </message>
    <message>
        <source>равно горизонтальному</source>
        <translation>same as horizontal</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Ширина:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Высота:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>Горизонтальное смещение:</source>
        <translation>Horizontal overlap:</translation>
    </message>
    <message>
        <source>Вертикальное смещение:</source>
        <translation>Vertical overlap:</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Источник</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Tilomat: Просмотр</source>
        <translation>Tilomat: Preview</translation>
    </message>
    <message>
        <source>Неверно задана ширина</source>
        <translation>Invalid width</translation>
    </message>
    <message>
        <source>Неверно задана высота</source>
        <translation>Invalid height</translation>
    </message>
    <message>
        <source>Неверно задано горизонтальное смещение</source>
        <translation>Invalid horizontal overlap</translation>
    </message>
    <message>
        <source>Неверно задано вертикальное смещение</source>
        <translation>Invalid vertical overlap</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Сохранять настройки при выходе</source>
        <translation>Save settings on exit</translation>
    </message>
    <message>
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Не удалось создать/открыть файл:

%s</source>
        <translation>Cannot create/open the file:

%s</translation>
    </message>
    <message>
        <source>Использование без инициализации</source>
        <translation>Used before initialisation</translation>
    </message>
    <message>
        <source>Неверно задана частота</source>
        <translation>Invalid rate</translation>
    </message>
    <message>
        <source>ADD: слишком большой блок</source>
        <translation>ADD: block too large</translation>
    </message>
    <message>
        <source>шт</source>
        <translation>times</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Системная ошибка</source>
        <translation>System error</translation>
    </message>
    <message>
        <source>Ошибка не определена</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Не удалось загрузить библиотеку:

%s</source>
        <translation>Cannot load the library:

%s</translation>
    </message>
    <message>
        <source>Ошибка общей цепи</source>
        <translation>Handler chain error</translation>
    </message>
    <message>
        <source>Ошибка при вызове функции API</source>
        <translation>An API function failed</translation>
    </message>
    <message>
        <source>Не удалось открыть файл AVI:/n/n%s</source>
        <translation>Cannot open the AVI file:/n/n%s</translation>
    </message>
    <message>
        <source>SETNUM: слишком большое значение num</source>
        <translation>SETNUM: num is too large</translation>
    </message>
    <message>
        <source>Неверный формат</source>
        <translation>Invalid format</translation>
    </message>
    <message>
        <source>Попытка изменить заблокированный объект</source>
        <translation>Attempt to change a locked object</translation>
    </message>
    <message>
        <source>LOCK_MS не поддерживается</source>
        <translation>LOCK_MS is not supported</translation>
    </message>
    <message>
        <source>Не удалось установить тип файла:

%s</source>
        <translation>Cannot tell the type of the file:

%s</translation>
    </message>
    <message>
        <source>SETNUM: в файле отсутствует необходимый кадр</source>
        <translation>SETNUM: the file lacks the frame</translation>
    </message>
    <message>
        <source>Некорректная работа с объектом памяти</source>
        <translation>Invalid use of a memory object</translation>
    </message>
    <message>
        <source>Не удалось записать данные</source>
        <translation>Cannot write the data</translation>
    </message>
    <message>
        <source>Не найден подходящий декомпрессор</source>
        <translation>No suitable decompressor found</translation>
    </message>
    <message>
        <source>Не удалось преобразовать изображкние</source>
        <translation>Cannot convert the image</translation>
    </message>
    <message>
        <source>Данные неправильного формата</source>
        <translation>Data in a wrong format</translation>
    </message>
    <message>
        <source>Неизвестный тип сжатия</source>
        <translation>Unknown compression</translation>
    </message>
    <message>
        <source>COPY: приёмник и получатель имеют разный тип</source>
        <translation>COPY: source and destination differ in type</translation>
    </message>
    <message>
        <source>COPY: неподдерживаемый тип изображения</source>
        <translation>COPY: unsupported picture type</translation>
    </message>
    <message>
        <source>Не удалось прочитать данные</source>
        <translation>Cannot read the data</translation>
    </message>
    <message>
        <source>Некорректная работа с метафайлом</source>
        <translation>Invalid use of a metafile</translation>
    </message>
    <message>
        <source>Неверное имя:

%s</source>
        <translation>Invalid name:

%s</translation>
    </message>
    <message>
        <source>Файл не найден:

%s</source>
        <translation>File not found:

%s</translation>
    </message>
    <message>
        <source>Ширина:  %d,  высота:  %d,  размер:  %lld,%lld кБ</source>
        <translation>Width:  %d,  height:  %d,  size:  %lld.%lld KB</translation>
    </message>
    <message>
        <source>Ошибка при вызове функции окна</source>
        <translation>A window function failed</translation>
    </message>
    <message>
        <source>Ошибка при вызове функций меню</source>
        <translation>A menu function failed</translation>
    </message>
    <message>
        <source>Некорректная работа с объектом меню</source>
        <translation>Invalid use of a menu object</translation>
    </message>
    <message>
        <source>Ошибка при вызове функции контекста GDI</source>
        <translation>A drawing function failed</translation>
    </message>
    <message>
        <source>Неправильное использование контекста GDI</source>
        <translation>Invalid use of a drawing context</translation>
    </message>
    <message>
        <source>Свернуть</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Некорректная работа с объектом окна</source>
        <translation>Invalid use of a window object</translation>
    </message>
    <message>
        <source>Выровнять освещение</source>
        <translation>Even out lighting</translation>
    </message>
    <message>
        <source>Плавный переход
Шов по рисунку</source>
        <translation>Linear fade
Texture cut</translation>
    </message>
    <message>
        <source>Увеличить	Ctrl++</source>
        <translation>Zoom in	Ctrl++</translation>
    </message>
    <message>
        <source>Уменьшить	Ctrl+-</source>
        <translation>Zoom out	Ctrl+-</translation>
    </message>
    <message>
        <source>Масштаб 1:1	Ctrl+0</source>
        <translation>Actual size	Ctrl+0</translation>
    </message>
    <message>
        <source>Шов в центре	S</source>
        <translation>Seam in the centre	S</translation>
    </message>
    <message>
        <source>Метки швов	M</source>
        <translation>Seam marks	M</translation>
    </message>
    <message>
        <source>Слишком большая плитка: изображение больше 2 ГБ</source>
        <translation>Tile too large: the picture is over 2 GB</translation>
    </message>
    <message>
        <source>Плитка слишком велика для такого уменьшения: выберите масштаб крупнее</source>
        <translation>The tile is too large for this reduction: choose a larger scale</translation>
    </message>
    <message>
        <source>Недостаточно памяти для плитки такого размера</source>
        <translation>Not enough memory for a tile of this size</translation>
    </message>
    <message>
        <source>12,5 %</source>
        <translation>12.5 %</translation>
    </message>
    <message>
        <source>пропущен 1 файл, который не является изображением</source>
        <translation>skipped 1 file that is not a picture</translation>
    </message>
    <message>
        <source>пропущено файлов, которые не являются изображениями: %s</source>
        <translation>skipped %s files that are not pictures</translation>
    </message>
    <message>
        <source>пропущена 1 висячая ссылка</source>
        <translation>skipped 1 dangling link</translation>
    </message>
    <message>
        <source>пропущено висячих ссылок: %s</source>
        <translation>skipped %s dangling links</translation>
    </message>
    <message>
        <source>остановлено: обработано источников: %s из %s</source>
        <translation>stopped: %s of %s sources done</translation>
    </message>
    <message>
        <source>отчёт не удалось записать целиком: %s</source>
        <translation>the report could not be written whole: %s</translation>
    </message>
    <message>
        <source>%s/%s плиток</source>
        <translation>%s/%s tiles</translation>
    </message>
    <message>
        <source>под именем плитки %s лежит не файл</source>
        <translation>something that is not a file has the tile&apos;s name %s</translation>
    </message>
    <message>
        <source>под именем плитки %s лежит файл, который не является плиткой</source>
        <translation>a file that is not a tile has the tile&apos;s name %s</translation>
    </message>
    <message>
        <source>у плитки источника %s уже есть имя %s</source>
        <translation>the tile of %s has the name %s already</translation>
    </message>
    <message>
        <source>--shard принимает K/N, два целых числа, 0 &lt;= K &lt; N, например 0/4</source>
        <translation>--shard takes K/N, two whole numbers with 0 &lt;= K &lt; N, such as 0/4</translation>
    </message>
    <message>
        <source>--shard K/N: N должно быть больше 0</source>
        <translation>--shard K/N needs N above 0</translation>
    </message>
    <message>
        <source>--shard %s: K должно быть меньше N (части из %s: от 0/%s до %s/%s)</source>
        <translation>--shard %s: K must be below N (the shards of %s are 0/%s to %s/%s)</translation>
    </message>
    <message>
        <source>--blend: linear или cut</source>
        <translation>--blend is linear or cut</translation>
    </message>
    <message>
        <source>--equalize-radius: целое число пикселей больше 0</source>
        <translation>--equalize-radius is a whole number of pixels above 0</translation>
    </message>
    <message>
        <source>--depth: 8 или 16</source>
        <translation>--depth is 8 or 16</translation>
    </message>
    <message>
        <source>--jobs: целое число больше 0</source>
        <translation>--jobs is a whole number above 0</translation>
    </message>
    <message>
        <source>--memory: размер больше 0: байты или число с K, M или G</source>
        <translation>--memory is a size above 0: bytes, or a number with K, M or G</translation>
    </message>
    <message>
        <source>неизвестный параметр %s</source>
        <translation>unknown option %s</translation>
    </message>
    <message>
        <source>%s не принимает значения</source>
        <translation>%s takes no value</translation>
    </message>
    <message>
        <source>параметру %s нужно значение</source>
        <translation>option %s needs a value</translation>
    </message>
    <message>
        <source>--equalize-radius задаётся вместе с --equalize</source>
        <translation>--equalize-radius goes with --equalize</translation>
    </message>
    <message>
        <source>--width и --height задаются вместе</source>
        <translation>--width and --height go together</translation>
    </message>
    <message>
        <source>--format: bmp или png</source>
        <translation>--format is bmp or png</translation>
    </message>
    <message>
        <source>укажите хотя бы один SOURCE</source>
        <translation>give at least one SOURCE</translation>
    </message>
    <message>
        <source>%s задаётся вместе с --output-dir</source>
        <translation>%s goes with --output-dir</translation>
    </message>
    <message>
        <source>укажите SOURCE и имя файла OUTPUT</source>
        <translation>give a SOURCE and an OUTPUT file name</translation>
    </message>
    <message>
        <source>--report %s: файл лежит в папке источников %s</source>
        <translation>--report %s lies in %s, a folder walked for sources</translation>
    </message>
    <message>
        <source>--report %s: это один из источников</source>
        <translation>--report %s is one of the sources</translation>
    </message>
    <message>
        <source>--report %s: файл уже есть, и это не отчёт tilomat-cli</source>
        <translation>--report %s: the file is there already and is not a report of tilomat-cli</translation>
    </message>
    <message>
        <source>ширина: должна быть целым числом больше 0</source>
        <translation>width: must be a whole number above 0</translation>
    </message>
    <message>
        <source>высота: должна быть целым числом больше 0</source>
        <translation>height: must be a whole number above 0</translation>
    </message>
    <message>
        <source>горизонтальное смещение: должно быть целым числом больше 0 и меньше ширины</source>
        <translation>horizontal overlap: must be a whole number above 0 and below the width</translation>
    </message>
    <message>
        <source>вертикальное смещение: должно быть целым числом больше 0 и меньше высоты</source>
        <translation>vertical overlap: must be a whole number above 0 and below the height</translation>
    </message>
    <message>
        <source>Использование: tilomat-cli [ПАРАМЕТРЫ] SOURCE OUTPUT
               tilomat-cli [ПАРАМЕТРЫ] [ПАРАМЕТРЫ ПАКЕТА] --output-dir DIR SOURCE...

Делает бесшовно повторяемую 24-битную картинку из первого кадра SOURCE и пишет её в OUTPUT:
файл PNG, когда имя OUTPUT оканчивается на .png (в любом регистре), иначе файл BMP; имя
картинки другого формата (photo.jpg) не принимается. SOURCE - картинка PNG, JPEG, WebP,
TIFF, GIF, TGA или PNM, файл BMP (24 или 16 бит), файл AVI, картинка метафайла (*.img,
*.dat), картинка внутри контейнера (FILE\\CHUNK\\...) или ресурс (::TYPE#NAME).
Картинки различаются по содержимому; прозрачные части кладутся на белый фон, фотографии
JPEG поворачиваются как следует.

Параметры:
  --width W, --height H  размер области источника; источник масштабируется до него
                         (оба или ни одного; по умолчанию собственный размер источника)
  --overlap-x X          горизонтальное смещение в пикселях (по умолчанию 20)
  --overlap-y Y          вертикальное смещение (по умолчанию равно горизонтальному)
  --blend linear|cut     как смешиваются полосы перекрытия: плавный переход (по умолчанию)
                         или шов по рисунку текстуры с плавным переходом тона
  --equalize             сначала выровнять освещение источника: разделить его на яркость
                         под большим гауссовым размытием, сохранив среднюю яркость
  --equalize-radius R    радиус размытия (стандартное отклонение) в пикселях источника,
                         с --equalize (по умолчанию восьмая часть меньшей стороны)
  --memory SIZE          память, которую плитки могут занять сразу: байты или число
                         с K, M или G (512M); источник, которому нужно больше, не
                         делается (по умолчанию в пакете: предел памяти cgroup или
                         доступная память, что меньше)
  --fast-decode          декодировать источник JPEG в 1/2, 1/4 или 1/8 размера, если это
                         ещё покрывает --width x --height: быстрее, чуть менее точно
  --depth 8|16           бит на канал в плитке PNG: по умолчанию как у источника (PNG или
                         TIFF с 16 битами даёт 16 бит, серый остаётся серым, альфа-канал
                         сохраняется), у плитки карты набора - как у карты; 8 - 24-битная
                         плитка, как раньше
  --also MAP OUTPUT      ещё одна карта того же материала (шероховатость, высота...):
                         её плитка режется там же, где плитка SOURCE, и пишется в OUTPUT;
                         задаётся сколько угодно раз; свет карты не выравнивается
  --also-normal MAP OUTPUT
                         то же для карты нормалей (RGB = XYZ x 1/2 + 1/2): её векторы
                         в полосах снова делаются единичной длины
  --output-dir DIR       сделать по плитке на каждый SOURCE в DIR (создаётся, если её нет),
                         с именем источника: photos/sea.jpg даёт DIR/sea.bmp
  --help                 показать эту справку
  --version              показать версию

Параметры пакета (с --output-dir):
  --format bmp|png       формат файлов плиток (по умолчанию bmp)
  --recursive            обходить папки среди источников: их плитки повторяют дерево
                         папки в DIR, а файлы, которые не являются изображениями,
                         пропускаются
  --skip-existing        оставить плитку, которая не старше своего источника
  --jobs N               не больше N источников сразу (по умолчанию по одному на ядро)
  --report FILE          писать в FILE по объекту JSON на строку и источник: source,
                         output, status (made, skipped или failed), error, milliseconds
  --shard K/N            делать только источники части K из N (0 &lt;= K &lt; N), выбранные по
                         хешу пути каждого источника внутри заданной папки

Плитка имеет размер (W - X) x (H - Y) пикселей. При успехе выводится строка размера плитки
и код выхода 0; при ошибке сообщение идёт в стандартный вывод ошибок, OUTPUT не пишется,
а код выхода 1.

С --also выводится строка размера каждой плитки набора, по порядку. MAP другого размера
масштабируется, как SOURCE, если у него те же пропорции. Плитки набора пишутся все или ни
одной: если не удалась одна, ни один OUTPUT не меняется. OUTPUT не может совпадать
с SOURCE, с MAP или с другим OUTPUT.

Пакет делает плитки параллельно, по источнику на ядро, пока хватает памяти: источник
ждёт, пока не уместится то, что ему нужно по его заголовку. Источник с ошибкой выводит
&quot;SOURCE: ошибка&quot; в стандартный вывод ошибок, а остальные продолжаются; код выхода 1, если
ошибка была хоть у одного. На терминале показывается строка хода работы (&quot;12/240 плиток&quot;).
Ctrl+C даёт доделать начатые плитки и не начинает новых.
</source>
        <translation>Usage: tilomat-cli [OPTIONS] SOURCE OUTPUT
       tilomat-cli [OPTIONS] [BATCH OPTIONS] --output-dir DIR SOURCE...

Makes a seamlessly tileable 24-bit picture from the first frame of SOURCE and writes it to
OUTPUT: a PNG file when OUTPUT ends in .png (any letter case), else a BMP file; the name
of a picture of another format (photo.jpg) is refused. SOURCE is a PNG, JPEG, WebP, TIFF,
GIF, TGA or PNM picture, a BMP file (24 or 16 bits), an AVI file, a metafile picture
(*.img, *.dat), a picture inside a container (FILE\\CHUNK\\...) or a resource
(::TYPE#NAME). Pictures are told apart by their content; transparent parts are laid over
white and JPEG photos are turned upright.

Options:
  --width W, --height H  size of the source area; the source is resampled to it
                         (give both or neither; default: the source&apos;s own size)
  --overlap-x X          horizontal overlap in pixels (default: 20)
  --overlap-y Y          vertical overlap in pixels (default: the horizontal overlap)
  --blend linear|cut     how the overlaps are blended: a linear cross-fade (default),
                         or a cut along the texture&apos;s detail with the tone still faded
  --equalize             even out the source&apos;s light first: divide it by its luminance
                         under a large Gaussian blur, keeping its mean brightness
  --equalize-radius R    the blur&apos;s radius (standard deviation) in the source&apos;s pixels,
                         with --equalize (default: an eighth of its shorter side)
  --memory SIZE          the memory the tiles may take at once: bytes, or a number
                         with K, M or G (512M); a source that needs more fails
                         (default in a batch: the cgroup&apos;s limit or the available
                         memory, whichever is smaller)
  --fast-decode          decode a JPEG source at 1/2, 1/4 or 1/8 of its size when that
                         still covers --width x --height: faster, a little less faithful
  --depth 8|16           bits per channel of a PNG tile: by default the source&apos;s (a 16-bit
                         PNG or TIFF gives 16 bits, grey stays grey, alpha is kept), for the
                         tile of a set&apos;s map the map&apos;s; 8 gives the 24-bit tile,
                         as before
  --also MAP OUTPUT      another map of the same material (roughness, height...): its
                         tile is cut where SOURCE&apos;s tile is and written to OUTPUT;
                         give it any number of times; a map&apos;s light is never evened
  --also-normal MAP OUTPUT
                         the same for a normal map (RGB = XYZ x 1/2 + 1/2): its vectors
                         are made unit length again in the bands
  --output-dir DIR       make one tile per SOURCE in DIR (made when missing), named
                         after the source: photos/sea.jpg gives DIR/sea.bmp
  --help                 show this text
  --version              show the version

Batch options (with --output-dir):
  --format bmp|png       the batch&apos;s tile files (default: bmp)
  --recursive            walk the folders among the sources: their tiles mirror the
                         folder&apos;s tree in DIR, and files that are not pictures are
                         skipped
  --skip-existing        keep a tile that is not older than its source
  --jobs N               make at most N sources at once (default: one per core)
  --report FILE          write one JSON object per line and source to FILE: source,
                         output, status (made, skipped or failed), error, milliseconds
  --shard K/N            make only the sources of shard K of N (0 &lt;= K &lt; N), chosen by a
                         hash of each source&apos;s path below the folder given

The tile is (W - X) x (H - Y) pixels. On success the tile&apos;s size line is printed and the
exit status is 0; on failure the error goes to standard error, no OUTPUT is written and
the exit status is 1.

With --also the size line of each tile of the set is printed, in order. A MAP of another
size is resampled as SOURCE is when it has the same proportions. A set&apos;s tiles are written
all or none: when one fails, no OUTPUT changes. No OUTPUT may be SOURCE, a MAP or another
OUTPUT.

A batch makes its tiles in parallel, one source per core, while its memory allows:
a source waits until what its header says it needs fits. A source that fails prints
&quot;SOURCE: error&quot; to standard error and the others go on; the exit status is 1 if any
failed. On a terminal a progress line (&quot;12/240 tiles&quot;) is shown. Ctrl+C lets the tiles
in progress finish and makes no more.
</translation>
    </message>
    <message>
        <source>%s: укажите MAP и OUTPUT</source>
        <translation>%s: give a MAP and an OUTPUT</translation>
    </message>
    <message>
        <source>%s задаётся только без --output-dir: набор карт делается для одного SOURCE</source>
        <translation>%s goes without --output-dir: a set of maps is made for one SOURCE</translation>
    </message>
    <message>
        <source>Карта %s размером %sx%s не подходит к источнику %sx%s: у карты должны быть те же пропорции</source>
        <translation>The map %s of %sx%s does not fit the source of %sx%s: a map must have the same proportions</translation>
    </message>
    <message>
        <source>Не удалось заменить файл %s; новые плитки уже в %s, остальные файлы набора не изменены</source>
        <translation>Could not replace the file %s; the new tiles are already in %s, the set&apos;s other files are unchanged</translation>
    </message>
    <message>
        <source>OUTPUT %s - это SOURCE или MAP набора</source>
        <translation>OUTPUT %s is the SOURCE or a MAP of the set</translation>
    </message>
    <message>
        <source>OUTPUT %s назван в наборе дважды</source>
        <translation>OUTPUT %s is named twice in the set</translation>
    </message>
    <message>
        <source>OUTPUT %s: плитка пишется в файл BMP или PNG, а это имя картинки другого формата</source>
        <translation>OUTPUT %s: a tile is written to a BMP or PNG file, and this is the name of a picture of another format</translation>
    </message>
</context>
</TS>
