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
</context>
</TS>
